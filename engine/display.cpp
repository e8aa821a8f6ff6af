// The display step: decides when each queued picture is shown, on the engine event thread.
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/coordination.h"
#include "engine/player.h"
#include "engine/player_internal.h"
#include "platform/log.h"

namespace kavrin {
namespace {

constexpr double kSyncThresholdFloor = 0.01;
constexpr double kNoSyncLimit = 10.0;
constexpr double kMaxAcceptedGap = 1.0;
// The front's published sound clock counts only while it is this fresh.
constexpr double kClipClockFreshS = 0.5;

void advance_read_slot(VideoState* is) {
  SDL_LockMutex(is->pictq.pictures_lock);
  is->pictq.read_slot = (is->pictq.read_slot + 1) % 2;
  is->pictq.pictures_queued--;
  SDL_CondSignal(is->pictq.pictures_cond);
  SDL_UnlockMutex(is->pictq.pictures_lock);
}

bool slot_discarded(VideoState* is) {
  SDL_LockMutex(is->pictq.pictures_lock);
  const int d = is->pictq.pictures[is->pictq.read_slot].discard;
  SDL_UnlockMutex(is->pictq.pictures_lock);
  return d != 0;
}

int queued(VideoState* is) {
  SDL_LockMutex(is->pictq.pictures_lock);
  int n = is->pictq.pictures_queued;
  SDL_UnlockMutex(is->pictq.pictures_lock);
  return n;
}

// The next display step is wanted no later than `t` (wall seconds).
void refresh_by(VideoState* is, double t) {
  if (t < is->refresh_at.load()) is->refresh_at.store(t);
}

// Once paced, the shown time is published as soon as it changes (not at this channel's
// next step), and the other channel, which may be waiting for it, looks again at once.
void publish_shown(VideoState* is, int steps_before) {
  if (steps_before <= kPacingStartSteps) return;
  const int ch = is->channel;
  if (ch != 0 && ch != 1) return;
  EngineShared& e = engine();
  const double last = is->last_shown_pts.load();
  e.shown_pts[ch].store(ch == 0 ? last : last + e.rear_offset.load());
  engine_wake_refresh(1 - ch);
}

// When the rear starts its paced run, its schedule is moved onto the front's time line:
// the two channels start showing pictures at independent moments, and an offset within
// the pacing tolerance would otherwise stay for the whole clip.
void align_rear_start(VideoState* is, int steps_before, double now) {
  if (is->channel != 1 || steps_before != kPacingStartSteps + 1 || player_has_audio(is)) return;
  EngineShared& e = engine();
  VideoState* front = e.current_player[0].load();
  if (!front || front == is || e.eof[0].load() != 0 || front->paused.load() || is->paused.load())
    return;
  const double mine = is->last_shown_pts.load();
  if (mine == kNoPts || front->last_shown_pts.load() == kNoPts) return;
  const double speed = is->speed.load();
  if (speed <= 0) return;
  // How long until the front reaches the picture the rear shows now.
  const double lead = (mine + e.rear_offset.load() - get_video_clock(front)) / speed;
  if (std::fabs(lead) < kMaxAcceptedGap) is->due_time.store(now + lead);
}

// A picture on screen this far ahead of the time line (wall seconds) means the line is
// wrong: the picture starts it anew.
constexpr double kMaxLineLeadS = 1.0;

// The rear's clip time runs `rear_offset` behind the front's, in which the line counts.
double line_offset(const VideoState* is) {
  return is->channel == 1 ? engine().rear_offset.load() : 0.0;
}

// Under `line_lock`.
bool line_applies(const VideoState* is, const TimeLine& l) {
  const double speed = is->speed.load();
  return speed > 1.0 && l.pts != kNoPts && l.speed == speed &&
         l.epoch == engine().line_epoch.load() && !is->paused.load();
}

// The run's first shown picture starts the time line; a picture shown ahead of it (never
// so while the line is right) moves it on.
void follow_time_line(VideoState* is, double pts, double now) {
  if (is->speed.load() <= 1.0 || is->paused.load() || pts == kNoPts) return;
  EngineShared& e = engine();
  const double at = pts + line_offset(is);
  std::lock_guard<std::mutex> lk(e.line_lock);
  TimeLine& l = e.line;
  if (line_applies(is, l) && at <= l.pts + (now - l.wall) * l.speed) return;
  l = TimeLine{at, now, is->speed.load(), e.line_epoch.load()};
}

// When the time line reaches the picture of time `pts`, in wall time; kNoPts without one.
double time_line_due(const VideoState* is, double pts) {
  if (is->speed.load() <= 1.0) return kNoPts;
  EngineShared& e = engine();
  std::lock_guard<std::mutex> lk(e.line_lock);
  const TimeLine& l = e.line;
  if (!line_applies(is, l)) return kNoPts;
  return l.wall + (pts + line_offset(is) - l.pts) / l.speed;
}

void set_video_clock(VideoState* is, double pts) {
  const double now = engine_now_s();
  is->video_clock.set(pts, now);
  is->last_shown_pts.store(pts);
}

// One renderer call, skipped while the channel's renderers are suspended. The attempt is
// acknowledged even when a failed rebuild left no renderer: the rebuild waits on it.
template <typename Fn>
void draw(int ch, IRenderable* r, Fn fn) {
  if (!engine_may_draw(ch) || !r) return;
  fn(r);
}

}  // namespace

double clock_lateness(const VideoState* is, double pts) {
  // Right after an open or a seek the clocks still tell the old place.
  if (pts == kNoPts || is->paused.load() || is->frames_since_seek.load() < kLateDropStartSteps)
    return 0;
  if (master_is_audio(is)) {
    // A sound clock that has not run yet, or from another place, is not a reference.
    const double behind = get_master_clock(is) - pts;
    return std::fabs(behind) < kNoSyncLimit ? behind : 0;
  }
  // The rear follows the front's sound while both play at normal speed and the rear is
  // paced (its time belongs to the same run as the front's).
  EngineShared& e = engine();
  if (is->channel != 1 || is->speed.load() != 1.0 || e.eof[0].load() != 0 ||
      is->frames_since_seek.load() <= kPacingStartSteps)
    return 0;
  const double now = engine_now_s();
  if (now - e.clip_clock_at.load() > kClipClockFreshS) return 0;
  const double behind = now + e.clip_clock_offset.load() - e.rear_offset.load() - pts;
  return std::fabs(behind) < kMaxAcceptedGap ? behind : 0;
}

double time_line_at(const VideoState* is, double now) {
  if (is->speed.load() <= 1.0) return kNoPts;
  EngineShared& e = engine();
  std::lock_guard<std::mutex> lk(e.line_lock);
  const TimeLine& l = e.line;
  if (!line_applies(is, l)) return kNoPts;
  return l.pts + (now - l.wall) * l.speed - line_offset(is);
}

void clear_time_line() {
  EngineShared& e = engine();
  std::lock_guard<std::mutex> lk(e.line_lock);
  e.line = TimeLine{};
}

double compute_target_delay(double delay, const VideoState* is) {
  if (!master_is_audio(is)) return delay;
  const double diff = get_video_clock(is) - get_master_clock(is);
  const double threshold = std::max(kSyncThresholdFloor, delay);
  if (std::fabs(diff) < kNoSyncLimit) {
    if (diff <= -threshold) return 0;
    if (diff >= threshold) return 2 * delay;
  }
  return delay;
}

void show_picture(VideoState* is, bool redraw) {
  EngineShared& e = engine();
  const int ch = is->channel;
  if (!redraw) e.last_activity_tick[ch].store(engine_tick_ms());
  if (is->display_enabled.load() != 1) return;
  auto call = [&](IRenderable* r) {
    if (redraw)
      r->Redraw();
    else
      r->PresentNext();
  };
  draw(ch, e.renderer[ch].get(), call);
  if (is->zoom_on.load() == 1) draw(ch, e.secondary_renderer[ch].get(), call);
}

void video_refresh(VideoState* is) {
  if (is->video_index.load() < 0) return;
  if (queued(is) == 0) {
    SDL_LockMutex(is->pictq.pictures_lock);
    if (is->pictq.late_pts != kNoPts && is->pictq.late_pts > is->last_shown_pts.load()) {
      const double now = engine_now_s();
      is->video_clock.set(is->pictq.late_pts, now);
      is->last_shown_pts.store(is->pictq.late_pts);
      is->pictq.late_pts = kNoPts;
    }
    SDL_UnlockMutex(is->pictq.pictures_lock);
    return;
  }
  while (queued(is) > 0) {
    if (slot_discarded(is)) {
      advance_read_slot(is);
      continue;
    }
    PictureSlot* s = &is->pictq.pictures[is->pictq.read_slot];
    // Paused, nothing more is shown: only a single step, or the first picture after a
    // seek (the flush forgot the shown one), so that a seek while paused is seen. A step
    // lifts the pause until the decoder has queued its picture; meanwhile a picture that
    // already waited must not be shown after the step's own.
    if ((is->paused.load() || is->step_once.load()) &&
        !(is->show_immediately.load() && is->step_picture.load()) &&
        is->last_shown_pts.load() != kNoPts) {
      if (is->redraw_pending.exchange(0)) show_picture(is, true);
      return;
    }
    // The jump over pictures left out for being late is no picture's duration.
    const double gap = s->pts - is->last_shown_pts.load();
    if (gap > 0 && gap < kMaxAcceptedGap && !s->after_skip) is->last_gap = gap;
    const double speed = is->speed.load();
    const double delay = compute_target_delay(is->last_gap / speed, is);
    const double now = engine_now_s();
    const int before = is->frames_since_seek.fetch_add(1);
    // Neither wait sleeps on the event thread, which serves the other channel too: the
    // ticker queues the next step when the other channel has shown a picture, or when
    // this one is due.
    align_rear_start(is, before, now);
    const double due = is->due_time.load();
    // Above normal speed both channels show each picture where the shared time line
    // reaches it, which keeps them in step: a channel that falls behind leaves pictures
    // out (video_decode.cpp) instead of holding the other back.
    const double on_line = time_line_due(is, s->pts);
    double due_at = due + delay;
    if (on_line != kNoPts) {
      due_at = on_line - now > kMaxLineLeadS ? now : on_line;
    } else {
      if (pacing_holds_back(is, before)) {
        // Held, not late: once let go, the picture is due at once but not behind.
        if (due + delay < now) is->due_time.store(now - delay);
        return;
      }
      // After a skip, at once: not one picture's time after the last shown one.
      if (s->after_skip) due_at = now;
    }
    if (!is->show_immediately.load() && now < due_at) {
      if (is->redraw_pending.exchange(0)) show_picture(is, true);
      refresh_by(is, due_at);
      return;
    }
    // Behind the clock that leads this channel (the sound, or the front's sound for the
    // rear), or else behind its own schedule, by more than a picture: drop it.
    double behind = clock_lateness(is, s->pts);
    if (behind == 0 && !master_is_audio(is) && delay > 0 && before >= kLateDropStartSteps &&
        !s->after_skip)
      behind = (now - due_at) * speed;
    if (on_line != kNoPts || s->after_skip) {
      is->due_time.store(now);
    } else if (delay > 0) {
      const double k = std::floor((now - due) / delay);
      is->due_time.store(due + delay * (k >= 1 ? k : 1));
    }
    follow_time_line(is, s->pts, now);
    SDL_LockMutex(is->pictq.pictures_lock);
    set_video_clock(is, s->pts);
    const int n = is->pictq.pictures_queued;
    const double next_gap =
        n > 1 ? is->pictq.pictures[(is->pictq.read_slot + 1) % 2].pts - s->pts : s->duration;
    SDL_UnlockMutex(is->pictq.pictures_lock);
    // Only with the next picture already waiting: showing nothing instead of a late
    // picture gains nothing (the decoder skips what is late before it is converted).
    const bool late =
        n > 1 && s->duration > 0 && behind > s->duration && is->late_run < kMaxLateRun;
    if (!is->show_immediately.load() &&
        (late || (master_is_audio(is) && now > is->due_time.load() + next_gap && n > 1))) {
      is->late_run++;
      is->probes.pictures_dropped.fetch_add(1);
      publish_shown(is, before);
      advance_read_slot(is);
      continue;
    }
    is->late_run = 0;
    is->step_picture.store(0);
    show_picture(is, false);
    publish_shown(is, before);
    // The start-up bench times the first picture of each channel from this line.
    if (is->probes.pictures_presented.fetch_add(1) == 0 && DebugLogEnabled())
      LogDebug("first picture shown, channel " + std::to_string(is->channel) + "\n");
    if (is->probes.present_log) is->probes.present_log->push_back({s->pts, engine_now_s(), before});
    advance_read_slot(is);
    return;
  }
}

}  // namespace kavrin
