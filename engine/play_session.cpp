/*
 * Plays a clip through the engine without a window and turns what happened into a report. The
 * container is probed first for up to two video streams, then the engine starts and a player is
 * opened per stream. A polling loop applies timed speed changes, samples the drift between sound
 * and picture, and ends on a time limit, a pause measurement or the end of the clip. Meanwhile the
 * players fill the presentation logs given to them; counters are copied before the players close,
 * and the logs are evaluated afterwards.
 */
#include "engine/play_session.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/coordination.h"
#include "engine/player.h"
#include "engine/player_internal.h"

namespace kavrin {
namespace {

// User plus system time of the whole process, so differences between two calls include this
// measuring thread.
double cpu_seconds() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec +
         r.ru_stime.tv_usec / 1e6;
}

// Context switches of every thread of the process so far.
long long context_switches() {
  long long total = 0;
  DIR* d = opendir("/proc/self/task");
  if (!d) return -1;
  // Threads come and go during the scan: one whose status file no longer opens is skipped, and the
  // counts of ended threads are missing from the total. Returns -1 when the directory itself
  // cannot be read.
  while (dirent* t = readdir(d)) {
    if (t->d_name[0] == '.') continue;
    const std::string path = std::string("/proc/self/task/") + t->d_name + "/status";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) continue;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      long long n = 0;
      // The two patterns cannot both match a line, because sscanf compares from its first
      // character. The space in the pattern also matches the tab after the colon.
      if (std::sscanf(line, "voluntary_ctxt_switches: %lld", &n) == 1 ||
          std::sscanf(line, "nonvoluntary_ctxt_switches: %lld", &n) == 1)
        total += n;
    }
    std::fclose(f);
  }
  closedir(d);
  return total;
}

constexpr Uint32 kMeasureStepMs = 20;

struct StreamChoice {
  int stream[2] = {-1, -1};
  int frames[2] = {-1, -1};
  double duration_s = 0;
};

// A recorder clip (AVI) carries both cameras as its first two video streams; any other
// file plays its first video stream on the front and its second, if any, on the rear.
bool choose_streams(const std::string& path, StreamChoice* c, std::string* error) {
  AVFormatContext* ic = nullptr;
  if (avformat_open_input(&ic, path.c_str(), nullptr, nullptr) < 0) {
    *error = "cannot open " + path;
    return false;
  }
  if (avformat_find_stream_info(ic, nullptr) < 0) {
    avformat_close_input(&ic);
    *error = "cannot read the streams of " + path;
    return false;
  }
  int n = 0;
  // Attached pictures, such as cover art, are listed as video streams but hold a single still, so
  // they must not take a channel.
  for (unsigned i = 0; i < ic->nb_streams && n < 2; i++) {
    const AVStream* st = ic->streams[i];
    if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO ||
        (st->disposition & AV_DISPOSITION_ATTACHED_PIC))
      continue;
    c->stream[n] = static_cast<int>(i);
    // Containers that do not store a frame count report 0, which is passed on as -1 for unknown.
    c->frames[n] = st->nb_frames > 0 ? static_cast<int>(st->nb_frames) : -1;
    n++;
  }
  // The container's duration is in microseconds; an unknown one is negative and becomes 0.
  c->duration_s = ic->duration > 0 ? ic->duration / 1e6 : 0;
  avformat_close_input(&ic);
  if (n == 0) {
    *error = "no video stream in " + path;
    return false;
  }
  return true;
}

// Differences in presentation time of the same moment on both channels, once both are
// paced (more than 90 display steps since the last seek or open), sorted.
std::vector<double> front_rear_gaps(const std::vector<VideoState::PresentRecord>& front,
                                    const std::vector<VideoState::PresentRecord>& rear,
                                    double rear_offset) {
  // Keyed by time stamp in whole milliseconds, as doubles from two streams rarely compare equal. A
  // rear picture at 1.5 with offset 0.5 gets key 2000 and pairs with the front one at 2.0; shown
  // at wall times 10.000 and 10.012, they give a gap of 0.012. Pictures without a partner are left
  // out.
  std::map<long long, double> shown;
  for (const auto& r : front)
    if (r.steps > kPacingStartSteps) shown[std::llround(r.pts * 1000)] = r.wall;
  std::vector<double> gaps;
  for (const auto& r : rear) {
    if (r.steps <= kPacingStartSteps) continue;
    auto it = shown.find(std::llround((r.pts + rear_offset) * 1000));
    if (it != shown.end()) gaps.push_back(std::fabs(it->second - r.wall));
  }
  std::sort(gaps.begin(), gaps.end());
  return gaps;
}

// Time stamp advance per wall second of the pictures shown between two wall times, after
// a short settling time at the start of the stretch.
double shown_rate(const std::vector<VideoState::PresentRecord>& log, double from, double to) {
  constexpr double kSettleS = 0.2;
  const VideoState::PresentRecord* first = nullptr;
  const VideoState::PresentRecord* last = nullptr;
  for (const auto& r : log) {
    if (r.wall < from + kSettleS || r.wall > to) continue;
    if (!first) first = &r;
    last = &r;
  }
  // Fewer than two pictures, or no wall time between them, give 0 instead of a division by zero.
  // Otherwise pts 4 to 8 shown over 2 wall seconds gives 2.
  if (!first || last == first || last->wall <= first->wall) return 0;
  return (last->pts - first->pts) / (last->wall - first->wall);
}

}  // namespace

// Returns 1 before anything is measured if the streams, the engine or the front player fail. A
// rear player that does not open is tolerated and reported as not opened.
int play_session(const PlayOptions& o, PlayReport* rep) {
  *rep = PlayReport{};
  StreamChoice c;
  if (!choose_streams(o.path, &c, &rep->error)) return 1;
  rep->clip_seconds = c.duration_s;
  // SDL reads this variable when its audio starts, so it must be set before the engine does.
  if (!o.audio) setenv("SDL_AUDIODRIVER", "dummy", 1);

  EngineShared& e = engine();
  e.stream_choice_any_format.store(1);
  if (!player_engine_init(0, 0)) {
    rep->error = "the engine could not start";
    return 1;
  }
  const std::size_t slash = o.path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : o.path.substr(0, slash);
  const std::string name = slash == std::string::npos ? o.path : o.path.substr(slash + 1);

  // Taken after the engine is up, so its start-up is not charged to the clip; opening the players
  // is.
  const double t0 = engine_now_s();
  const double cpu0 = cpu_seconds();
  player_clear_frames();
  e.rear_offset.store(0);
  VideoState* players[2] = {nullptr, nullptr};
  std::vector<VideoState::PresentRecord> logs[2];
  // The rear opens with its audio off; the front carries the sound.
  if (c.stream[1] >= 0) players[1] = player_open(folder, name, 1, 1, c.stream[1], c.frames[1]);
  players[0] = player_open(folder, name, 0, 0, c.stream[0], c.frames[0]);
  if (!players[0]) {
    player_close(players[1]);
    player_engine_shutdown();
    rep->error = "cannot play " + o.path;
    return 1;
  }
  for (int ch = 0; ch < 2; ch++) {
    rep->channels[ch].opened = players[ch] != nullptr;
    rep->channels[ch].stream = players[ch] ? c.stream[ch] : -1;
    if (!players[ch]) continue;
    // The player writes into this vector until it is closed, so logs must outlive both players.
    players[ch]->probes.present_log = &logs[ch];
    players[ch]->display_enabled.store(1);
    if (o.speed_n != 1) player_set_speed(players[ch], o.speed_n, o.faster);
  }
  if (o.seek_fraction >= 0) {
    // Seeks need the duration the stream analysis finds.
    for (VideoState* p : players)
      for (int i = 0; p && i < 2000 && p->video_index.load() < 0 && p->has_demuxer.load(); i++)
        SDL_Delay(1);
    player_seek_to_fraction(players[0], o.seek_fraction);
    // The rear target comes from the front's duration, so both channels aim at the same clip time
    // even if their lengths differ: 60 s at fraction 0.25 gives 15 s for both.
    player_seek_to_us(players[1],
                      static_cast<std::int64_t>(players[0]->duration_us.load() * o.seek_fraction));
  }

  // n = 4 gives 4.0 when faster and 0.25 otherwise; n = 1 gives exactly 1.0 both ways, which makes
  // the equality tests on it reliable.
  auto speed_of = [](int n, int faster) { return faster ? n : 1.0 / n; };
  bool normal_speed = speed_of(o.speed_n, o.faster) == 1.0;
  std::vector<PlaySegment> segments(1);
  segments[0].speed = speed_of(o.speed_n, o.faster);
  std::vector<PlayOptions::SpeedChange> changes = o.speed_changes;
  // The loop below walks the changes with one index, so they must be in time order; the caller's
  // list stays untouched.
  std::sort(changes.begin(), changes.end(),
            [](const auto& a, const auto& b) { return a.at_s < b.at_s; });
  std::size_t next_change = 0;
  std::vector<double> drifts;
  double measure_from = engine_now_s() + 0.5;
  double end_s = 0;
  for (;;) {
    // This thread only measures: it wakes 50 times a second, more often than pictures change,
    // and its own wake-ups stay small beside the engine's.
    SDL_Delay(kMeasureStepMs);
    double now = engine_now_s();
    end_s = now - t0;
    if (o.seconds > 0 && now - t0 >= o.seconds) break;
    if (o.pause_at_s > 0 && now - t0 >= o.pause_at_s) {
      // As the view pauses: both channels. The measure leaves this thread's own polling
      // out: it sleeps the whole time.
      for (VideoState* p : players) player_pause(p);
      // Lets the pause settle, so that work still finishing is not counted as paused cost.
      SDL_Delay(1000);
      const double cpu_a = cpu_seconds(), wall_a = engine_now_s();
      const long long cs_a = context_switches();
      // At least one second, which also keeps the divisor of the rates away from zero.
      SDL_Delay(static_cast<Uint32>(std::max(1.0, o.paused_s) * 1000));
      const long long cs_b = context_switches();
      const double wall = engine_now_s() - wall_a;
      rep->paused_cpu_per_s = (cpu_seconds() - cpu_a) / wall;
      // This thread's own two wake-ups (the two sleeps) are not the engine's.
      rep->paused_wakeups_per_s = cs_a >= 0 ? (cs_b - cs_a - 2) / wall : -1;
      end_s = engine_now_s() - t0;
      break;
    }
    // A loop, as several changes can fall due in one step. Changes at 1.000 and 1.010 seen at
    // 1.015 are both applied in order, and the segment between them has zero length and a rate of
    // 0.
    while (next_change < changes.size() && now - t0 >= changes[next_change].at_s) {
      const auto& c = changes[next_change++];
      for (VideoState* p : players) player_set_speed(p, c.n, c.faster);
      segments.back().to_s = now - t0;
      PlaySegment seg;
      seg.from_s = now - t0;
      seg.speed = speed_of(c.n, c.faster);
      segments.push_back(seg);
      normal_speed = seg.speed == 1.0;
      // The sound needs a moment to come back to the pictures after a change.
      measure_from = now + 0.5;
    }
    // A missing channel counts as finished, so a clip with one stream ends with its front player.
    bool done = true;
    for (VideoState* p : players)
      if (p && player_get_fraction(p) >= 0) done = false;
    if (done) {
      rep->ended = true;
      break;
    }
    VideoState* f = players[0];
    // Drift means something only while both clocks run: normal speed past the settling time, sound
    // present and not at its end, no pause, the device called at least once and a picture shown.
    if (normal_speed && now > measure_from && player_has_audio(f) && !f->paused.load() &&
        e.eof[0].load() == 0 && f->device_call_time.load() > 0 &&
        f->last_shown_pts.load() != kNoPts) {
      const double drift = std::fabs(get_video_clock(f) - get_audio_clock(f));
      rep->max_av_drift_s = std::max(rep->max_av_drift_s, drift);
      drifts.push_back(drift);
    }
  }
  segments.back().to_s = end_s;
  // Read while the players still exist; the closes below end them.
  for (int ch = 0; ch < 2; ch++) {
    if (!players[ch]) continue;
    rep->channels[ch].presented = players[ch]->probes.pictures_presented.load();
    rep->channels[ch].dropped = players[ch]->probes.pictures_dropped.load();
    rep->channels[ch].decode_threads = players[ch]->probes.decode_threads.load();
    rep->channels[ch].skipped_non_ref = players[ch]->probes.non_reference_skipped.load();
    rep->channels[ch].skipped =
        players[ch]->probes.pictures_skipped.load() + rep->channels[ch].skipped_non_ref;
    const double last = players[ch]->last_shown_pts.load();
    rep->channels[ch].last_pts = last == kNoPts ? -1 : last;
  }
  // Both players are closed before the logs are evaluated, so the vectors are no longer being
  // filled.
  player_close(players[1]);
  player_close(players[0]);
  if (!drifts.empty()) {
    std::sort(drifts.begin(), drifts.end());
    // With 200 sorted samples this picks index 190; with one sample, index 0. The index stays
    // below the size for any non-empty list.
    rep->av_drift_p95_s = drifts[drifts.size() * 95 / 100];
  }
  // Segment times count from the start while the log holds engine clock times, so t0 is added
  // back.
  for (PlaySegment& seg : segments)
    for (int ch = 0; ch < 2; ch++)
      seg.shown_rate[ch] = shown_rate(logs[ch], t0 + seg.from_s, t0 + seg.to_s);
  rep->segments = segments;
  const std::vector<double> gaps = front_rear_gaps(logs[0], logs[1], e.rear_offset.load());
  if (!gaps.empty()) {
    rep->max_front_rear_gap_s = gaps.back();
    rep->front_rear_gap_p95_s = gaps[gaps.size() * 95 / 100];
  }
  // Taken after the closes, so the totals include stopping the players but not shutting down the
  // engine.
  rep->wall_s = engine_now_s() - t0;
  rep->cpu_s = cpu_seconds() - cpu0;
  player_engine_shutdown();
  return 0;
}

}  // namespace kavrin
