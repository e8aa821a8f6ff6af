// Real-time playback of a 1080p two-camera clip at 1x, 2x and 4x, with the figures of
// the targets, against the ffmpeg tool decoding the same two streams:
// kavrin_play_bench [--audio] [--repeat N] [--cores N] [CLIP] [SPEEDS...]
// (default: a generated 60 s clip, speeds 1 0 2 4, one run each);
// kavrin_play_bench [--audio] [--cores N] --sound: 1x on 20 s recorder-layout clips with
// PCM sound from 8 to 48 kHz, mono and stereo, and on the generator's own clips of both
// layouts: |A-V| maximum and 95th percentile, drops and the front/rear gap;
// kavrin_play_bench [--audio] [--repeat N] [--cores N] --peers [CLIP] [SPEEDS...]: the same
// clip played by Kavrin, by mpv side by side and decoded by ffmpeg, interleaved, with the
// CPU ratios (CLIP may be 1080p, 1440p or 2160p: the generated clip of that size);
// kavrin_play_bench [--audio] [--cores N] --paused [CLIP]: plays 3 s, pauses both channels
// and reports CPU and wake-ups per second of the whole process over 5 s of pause.
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/engine/bench_common.h"
#include "engine/engine_shared.h"
#include "engine/play_session.h"
#include "tests/fixtures/recorder_files.h"

using namespace kavrin;

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Keeps the process, its threads and the ffmpeg runs it starts on the first `n` processors.
bool RestrictCores(int n) {
  cpu_set_t allowed, chosen;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  CPU_ZERO(&chosen);
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < n; cpu++)
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &chosen);
      taken++;
    }
  return taken > 0 && sched_setaffinity(0, sizeof chosen, &chosen) == 0;
}

// A generator clip of `layout` with 1080p pictures at 16 kHz mono, kept beside the build.
std::string GeneratorClip(kavrin::fixtures::Generation g, const char* name) {
  const std::string path = std::string("bench-data/") + name;
  if (std::filesystem::exists(path)) return path;
  std::filesystem::create_directories("bench-data");
  kavrin::fixtures::ClipSpec s;
  s.generation = g;
  s.width = 1920;
  s.height = 1080;
  s.frames = 600;
  s.distinct_frames = 60;
  s.threads = 4;
  std::string error;
  std::fprintf(stderr, "generating %s ...\n", path.c_str());
  if (!kavrin::fixtures::WriteClip(path + ".tmp.avi", s, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return {};
  }
  std::filesystem::rename(path + ".tmp.avi", path);
  return path;
}

// 1x on clips of every sound layout: how closely sound and pictures agree.
int SoundMatrix(bool audio) {
  struct Clip {
    std::string label, path;
  };
  std::vector<Clip> clips;
  for (int rate : {8000, 16000, 32000, 44100, 48000})
    for (int channels : {1, 2})
      clips.push_back({"ffmpeg " + std::to_string(rate) + " Hz " + std::to_string(channels) + " ch",
                       kavrin::bench::RecorderLayoutClip(rate, channels)});
  clips.push_back({"generator text-stream 16 kHz mono",
                   GeneratorClip(kavrin::fixtures::Generation::kTextStream, "gen_text_1080p.avi")});
  clips.push_back(
      {"generator header-atoms 16 kHz mono",
       GeneratorClip(kavrin::fixtures::Generation::kHeaderAtoms, "gen_atoms_1080p.avi")});
  double worst = 0;
  for (const Clip& c : clips) {
    if (c.path.empty()) return 1;
    PlayOptions o;
    o.path = c.path;
    o.audio = audio;
    PlayReport r;
    if (play_session(o, &r) != 0) {
      std::fprintf(stderr, "%s\n", r.error.c_str());
      return 1;
    }
    worst = std::max(worst, r.max_av_drift_s);
    std::printf(
        "%-36s |A-V| max %5.1f ms, 95th percentile %5.1f ms; dropped %d/%d; front/rear max "
        "%.1f ms; ended %s\n",
        c.label.c_str(), r.max_av_drift_s * 1000, r.av_drift_p95_s * 1000, r.channels[0].dropped,
        r.channels[1].dropped, r.max_front_rear_gap_s * 1000, r.ended ? "yes" : "no");
  }
  std::printf("worst |A-V| %.1f ms\n", worst * 1000);
  return 0;
}

// Kavrin against both peers on one clip, in one invocation: per round and speed the ffmpeg
// tool decoding both streams, mpv playing both side by side (hstack, no video output) at the
// same speed, and Kavrin, in an order that turns each round so that none of the three always
// runs first. Prints every run and the medians of the CPU seconds and of the ratios.
int PeerRounds(const std::string& clip, const std::vector<int>& speeds, int repeat, bool audio) {
  struct Runs {
    std::vector<double> ours, ff, mpv, to_ff, to_mpv, share, drops, skips;
  };
  std::map<int, Runs> runs;
  std::printf("clip %s%s, peers in the same invocation\n", clip.c_str(),
              audio ? ", sound on the default device" : ", dummy audio");
  for (int round = 0; round < repeat; round++) {
    for (int speed : speeds) {
      double ours = 0, ff = 0, mpv = 0;
      PlayReport r;
      for (int k = 0; k < 3; k++) {
        switch ((round + k) % 3) {
          case 0:
            ff = bench::RunMeasured({"ffmpeg", "-nostdin", "-i", clip, "-map", "0:0", "-map", "0:2",
                                     "-f", "null", "-"})
                     .cpu_s;
            break;
          case 1:
            mpv =
                bench::RunMeasured({"mpv", "--no-config", "--really-quiet", "--vo=null",
                                    "--ao=null", "--speed=" + std::to_string(speed),
                                    "--lavfi-complex=[vid1][vid2]hstack[vo];[aid1]anull[ao]", clip})
                    .cpu_s;
            break;
          default: {
            PlayOptions o;
            o.path = clip;
            o.speed_n = speed;
            o.faster = 1;
            o.audio = audio;
            if (play_session(o, &r) != 0) {
              std::fprintf(stderr, "%s\n", r.error.c_str());
              return 1;
            }
            ours = r.cpu_s;
          }
        }
      }
      Runs& v = runs[speed];
      const double share =
          std::min(r.channels[0].presented > 0 ? r.segments.front().shown_rate[0] : 0,
                   r.channels[1].opened ? r.segments.front().shown_rate[1] : 1e9) /
          speed;
      const int drops = r.channels[0].dropped + r.channels[1].dropped;
      const int skips = r.channels[0].skipped + r.channels[1].skipped;
      v.ours.push_back(ours);
      v.ff.push_back(ff);
      v.mpv.push_back(mpv);
      v.to_ff.push_back(ours / ff);
      v.to_mpv.push_back(ours / mpv);
      v.share.push_back(share);
      v.drops.push_back(drops);
      v.skips.push_back(skips);
      std::printf(
          "%dx round %d: cpu-s Kavrin %.2f, mpv %.2f, ffmpeg %.2f; Kavrin/mpv %.3f, "
          "Kavrin/ffmpeg %.3f; shown rate %.3f of nominal; dropped %d; skipped %d (front %d, "
          "rear %d); front/rear max %.1f ms; |A-V| max %.1f ms; decoder threads %d/%d\n",
          speed, round + 1, ours, mpv, ff, ours / mpv, ours / ff, share, drops, skips,
          r.channels[0].skipped, r.channels[1].skipped, r.max_front_rear_gap_s * 1000,
          r.max_av_drift_s * 1000, r.channels[0].decode_threads, r.channels[1].decode_threads);
      std::fflush(stdout);
    }
  }
  for (int speed : speeds) {
    const Runs& v = runs[speed];
    std::printf(
        "%dx medians over %zu rounds: cpu-s Kavrin %.2f, mpv %.2f, ffmpeg %.2f; Kavrin/mpv %.3f "
        "(goal <= 1.0), Kavrin/ffmpeg %.3f (goal <= 1.25); shown rate %.3f of nominal; dropped "
        "%.0f; skipped %.0f\n",
        speed, v.ours.size(), Median(v.ours), Median(v.mpv), Median(v.ff), Median(v.to_mpv),
        Median(v.to_ff), Median(v.share), Median(v.drops), Median(v.skips));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --audio: sound on the default device (a sound server) instead of SDL's dummy driver.
  // --repeat N: N runs per speed, each paired with an ffmpeg run just before it, because
  // CPU seconds on a shared machine vary by 10 % and more from minute to minute.
  bool audio = false, sound = false, paused = false, peers = false;
  int repeat = 1, cores = 0;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--audio")
      audio = true;
    else if (a == "--sound")
      sound = true;
    else if (a == "--paused")
      paused = true;
    else if (a == "--peers")
      peers = true;
    else if (a == "--cores" && i + 1 < argc)
      cores = std::max(1, std::atoi(argv[++i]));
    else if (a == "--repeat" && i + 1 < argc)
      repeat = std::max(1, std::atoi(argv[++i]));
    else
      rest.push_back(a);
  }
  if (cores > 0 && !RestrictCores(cores)) {
    std::fprintf(stderr, "cannot restrict the bench to %d processors\n", cores);
    return 1;
  }
  engine().trace_out.store(stderr);
  if (sound) return SoundMatrix(audio);
  // "1080p", "1440p" or "2160p" stand for the generated 60 s clip of that size.
  std::string clip = !rest.empty() && !rest[0].empty() ? rest[0] : "1080p";
  if (clip == "1080p" || clip == "1440p" || clip == "2160p")
    clip = bench::TwoCameraClip(60, std::atoi(clip.c_str()));
  if (clip.empty()) return 1;
  if (paused) {
    PlayOptions o;
    o.path = clip;
    o.audio = audio;
    o.pause_at_s = 3;
    o.paused_s = 5;
    PlayReport r;
    if (play_session(o, &r) != 0) {
      std::fprintf(stderr, "%s\n", r.error.c_str());
      return 1;
    }
    std::printf("paused (clip %s%s): %.4f cpu-s per s, %.1f wake-ups per s\n", clip.c_str(),
                audio ? ", sound on the default device" : ", dummy audio", r.paused_cpu_per_s,
                r.paused_wakeups_per_s);
    return 0;
  }
  // Speed 0 stands for 1x on a copy without the sound track: both channels then run on
  // the system clock, which separates the engine's pacing from the audio device's clock.
  std::vector<int> speeds;
  for (std::size_t i = 1; i < rest.size(); i++) speeds.push_back(std::atoi(rest[i].c_str()));
  if (peers) {
    if (speeds.empty()) speeds = {1};
    return PeerRounds(clip, speeds, repeat, audio);
  }
  if (speeds.empty()) speeds = {1, 0, 2, 4};
  const std::string silent = clip.substr(0, clip.size() - 4) + "_noaudio.avi";
  if (!std::filesystem::exists(silent))
    std::system(("ffmpeg -v error -y -i " + clip + " -map 0:v -c copy " + silent).c_str());

  std::printf("clip %s%s%s\n", clip.c_str(),
              audio ? ", sound on the default device" : ", dummy audio",
              cores > 0 ? (", " + std::to_string(cores) + " processors").c_str() : "");
  std::map<int, std::vector<double>> ratios;
  for (int round = 0; round < repeat; round++) {
    for (int speed : speeds) {
      const bench::Usage ff = bench::RunMeasured(
          {"ffmpeg", "-nostdin", "-i", clip, "-map", "0:0", "-map", "0:2", "-f", "null", "-"});
      PlayOptions o;
      o.path = speed == 0 ? silent : clip;
      o.speed_n = speed == 0 ? 1 : speed;
      o.faster = 1;
      o.audio = audio;
      PlayReport r;
      if (play_session(o, &r) != 0) {
        std::fprintf(stderr, "%s\n", r.error.c_str());
        return 1;
      }
      const double nominal = 30.0 * o.speed_n;
      const double ratio = r.cpu_s / ff.cpu_s;
      ratios[speed].push_back(ratio);
      std::printf("%dx%s: wall %.2f s, cpu %.2f s (%.3f cpu-s per clip second), ended %s\n",
                  o.speed_n, speed == 0 ? " without sound" : "", r.wall_s, r.cpu_s,
                  r.cpu_s / r.clip_seconds, r.ended ? "yes" : "no");
      for (int ch = 0; ch < 2; ch++) {
        const auto& c = r.channels[ch];
        std::printf(
            "  channel %d: presented %d, dropped %d, skipped %d, %.2f per s = %.3f of nominal "
            "%.0f, "
            "last pts %.3f\n",
            ch, c.presented, c.dropped, c.skipped, c.presented / r.wall_s,
            c.presented / r.wall_s / nominal, nominal, c.last_pts);
      }
      std::printf(
          "  front/rear gap max %.1f ms (95th percentile %.1f ms); |A-V| max %s (95th percentile "
          "%s); end difference %.1f ms\n",
          r.max_front_rear_gap_s * 1000, r.front_rear_gap_p95_s * 1000,
          r.max_av_drift_s < 0
              ? "n/a"
              : (std::to_string(r.max_av_drift_s * 1000).substr(0, 5) + " ms").c_str(),
          r.av_drift_p95_s < 0
              ? "n/a"
              : (std::to_string(r.av_drift_p95_s * 1000).substr(0, 5) + " ms").c_str(),
          std::abs(r.channels[0].last_pts - r.channels[1].last_pts) * 1000);
      std::printf(
          "  cpu against ffmpeg decoding both streams just before (wall %.2f s, cpu %.2f s, peak "
          "rss %ld MiB): %.2f\n",
          ff.wall_s, ff.cpu_s, ff.peak_rss_kb / 1024, ratio);
    }
  }
  if (repeat > 1) {
    for (int speed : speeds) {
      const auto& v = ratios[speed];
      std::printf("%dx%s: cpu ratio median %.2f (min %.2f, max %.2f over %zu runs)\n",
                  speed == 0 ? 1 : speed, speed == 0 ? " without sound" : "", Median(v),
                  *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()),
                  v.size());
    }
  }
  return 0;
}
