// kavrin-cli play: plays a clip on both channels without a window.
#include <sched.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/name_text.h"
#include "engine/engine_shared.h"
#include "engine/play_session.h"

namespace kavrin::cli {
namespace {

// Plays a clip with no window and reports how well playback kept up. The command line fills a
// PlayArgs, and run_play checks it and turns it into PlayOptions, with speeds as a number and a
// direction. Limiting the processors and redirecting the engine's trace have to happen before
// play_session, which does the playing and fills a PlayReport. The report is then printed as JSON
// or text, leaving out channels that were not opened.
struct PlayArgs {
  std::string file;
  std::string speed = "1";
  double seek = -1;
  double seconds = 0;
  bool json = false;
  bool audio = false;
  std::vector<std::string> speed_at;
  int cores = 0;
};

// "1/4" … "4" → (n, faster); false for anything else.
bool parse_speed(const std::string& s, int* n, int* faster) {
  // A speed is a whole number plus a direction: "1/4" becomes 4 with faster 0, "4" becomes 4 with
  // faster 1. The text must match exactly, so "0.25" and "1.0" are refused.
  static const struct {
    const char* text;
    int n, faster;
  } speeds[] = {{"1/4", 4, 0}, {"1/3", 3, 0}, {"1/2", 2, 0}, {"1", 1, 1},
                {"2", 2, 1},   {"3", 3, 1},   {"4", 4, 1}};
  for (const auto& sp : speeds)
    if (s == sp.text) {
      *n = sp.n;
      *faster = sp.faster;
      return true;
    }
  // Both outputs are left as they were when nothing matches.
  return false;
}

// "SECONDS=SPEED", e.g. "5=2" or "12.5=1/4".
bool parse_speed_at(const std::string& s, PlayOptions::SpeedChange* c) {
  const std::size_t eq = s.find('=');
  // Refuses a text with no "=" and one with nothing before it.
  if (eq == std::string::npos || eq == 0) return false;
  try {
    std::size_t used = 0;
    c->at_s = std::stod(s.substr(0, eq), &used);
    // The whole text before "=" must be a number. For "12.5=1/4" eq is 4 and stod uses 4
    // characters, so it passes, while "5s=2" uses 1 of 2 and is refused.
    if (used != eq || c->at_s < 0) return false;
  } catch (...) {
    return false;
  }
  // On failure c may already hold the new time, so the caller must drop it, as run_play does by
  // returning.
  return parse_speed(s.substr(eq + 1), &c->n, &c->faster);
}

// Keeps the process (and the threads it starts) on the first `n` processors it may use.
bool restrict_cores(int n) {
  cpu_set_t allowed;
  // Starts from the set the process already has, because a container or taskset may have ruled out
  // some processors, and choosing one of those would not work.
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  int taken = 0;
  // Takes the lowest allowed numbers: with 2, 3, 6 and 7 allowed and n = 2 it picks 2 and 3. If
  // fewer than n are allowed it takes them all and still succeeds.
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < n; cpu++)
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &chosen);
      taken++;
    }
  // Process id 0 means the calling thread. Threads started later inherit its set, so this has to
  // run before the engine starts its own.
  return taken > 0 && sched_setaffinity(0, sizeof chosen, &chosen) == 0;
}

int run_play(const PlayArgs& a) {
  PlayOptions o;
  o.path = a.file;
  if (!parse_speed(a.speed, &o.speed_n, &o.faster)) {
    std::fprintf(stderr, "play: --speed must be one of 1/4 1/3 1/2 1 2 3 4\n");
    return kExitUsage;
  }
  if (a.seek > 1.0) {
    std::fprintf(stderr, "play: --seek is a fraction from 0 to 1\n");
    return kExitUsage;
  }
  // The changes are passed on in the order given on the command line; one bad entry ends the
  // command before anything plays.
  for (const std::string& sa : a.speed_at) {
    PlayOptions::SpeedChange c;
    if (!parse_speed_at(sa, &c)) {
      std::fprintf(stderr,
                   "play: --speed-at wants SECONDS=SPEED, SPEED one of 1/4 1/3 1/2 1 2 3 4\n");
      return kExitUsage;
    }
    o.speed_changes.push_back(c);
  }
  // Zero, the default, leaves the processor set alone.
  if (a.cores > 0 && !restrict_cores(a.cores)) {
    std::fprintf(stderr, "play: cannot restrict the process to %d processors\n", a.cores);
    return kExitUsage;
  }
  // Stays at -1 when --seek is not given. The option itself accepts only 0 to 1, so -1 cannot be
  // confused with a wish to start at 0.
  o.seek_fraction = a.seek;
  o.seconds = a.seconds;
  o.audio = a.audio;
  // The engine's numbered renderer results must not mix with the report.
  engine().trace_out.store(stderr);
  PlayReport r;
  if (play_session(o, &r) != 0) {
    std::fprintf(stderr, "play: %s\n", DisplayName(r.error).c_str());
    return kExitUnusable;
  }
  if (a.json) {
    nlohmann::ordered_json j;
    j["channels"] = nlohmann::ordered_json::array();
    for (int ch = 0; ch < 2; ch++) {
      // A closed channel gets no entry, so a position in this array is not a channel number; that
      // is why each entry names its channel.
      if (!r.channels[ch].opened) continue;
      // Every dropped picture was dropped for being late.
      j["channels"].push_back({{"channel", ch},
                               {"presented", r.channels[ch].presented},
                               {"dropped", r.channels[ch].dropped},
                               {"late_drops", r.channels[ch].dropped},
                               {"skipped", r.channels[ch].skipped},
                               {"skipped_non_reference", r.channels[ch].skipped_non_ref},
                               {"decode_threads", r.channels[ch].decode_threads}});
    }
    j["max_front_rear_gap_s"] = r.max_front_rear_gap_s;
    j["front_rear_gap_p95_s"] = r.front_rear_gap_p95_s;
    // A negative drift means it was not measured. It becomes null, so a reader cannot take it for
    // a very good value or average it in.
    j["max_av_drift_s"] = r.max_av_drift_s < 0 ? nlohmann::ordered_json(nullptr)
                                               : nlohmann::ordered_json(r.max_av_drift_s);
    j["av_drift_p95_s"] = r.av_drift_p95_s < 0 ? nlohmann::ordered_json(nullptr)
                                               : nlohmann::ordered_json(r.av_drift_p95_s);
    j["segments"] = nlohmann::ordered_json::array();
    for (const PlaySegment& seg : r.segments) {
      nlohmann::ordered_json js = {
          {"from_s", seg.from_s}, {"to_s", seg.to_s}, {"speed", seg.speed}};
      js["channels"] = nlohmann::ordered_json::array();
      for (int ch = 0; ch < 2; ch++) {
        if (!r.channels[ch].opened) continue;
        // The share is the rate reached divided by the rate asked for: 1.9 shown at speed 2 gives
        // 0.95, so 1 means that playback kept up.
        js["channels"].push_back({{"channel", ch},
                                  {"shown_rate", seg.shown_rate[ch]},
                                  {"share_of_speed", seg.shown_rate[ch] / seg.speed}});
      }
      j["segments"].push_back(js);
    }
    j["ended"] = r.ended;
    j["wall_s"] = r.wall_s;
    j["cpu_s"] = r.cpu_s;
    // A failed write of the report turns a good playback into a failing exit code.
    if (!PrintJson(j)) return kExitUnusable;
  } else {
    for (int ch = 0; ch < 2; ch++) {
      if (!r.channels[ch].opened) continue;
      std::printf("channel %d (%s, stream %d): %d pictures presented, %d dropped, %d skipped\n", ch,
                  ch == 0 ? "front" : "rear", r.channels[ch].stream, r.channels[ch].presented,
                  r.channels[ch].dropped, r.channels[ch].skipped);
    }
    std::printf("max front/rear gap: %.3f s\n", r.max_front_rear_gap_s);
    // The test on the maximum covers the percentile as well, since the two are printed together.
    if (r.max_av_drift_s >= 0)
      std::printf("max A/V drift: %.3f s (95th percentile %.3f s)\n", r.max_av_drift_s,
                  r.av_drift_p95_s);
    else
      std::printf("max A/V drift: not measured (no sound, or speed other than 1)\n");
    // Gives the same share as the JSON report but in percent, so 0.95 there reads 95.0 here.
    for (const PlaySegment& seg : r.segments) {
      std::printf("%.2f-%.2f s at speed %.3g:", seg.from_s, seg.to_s, seg.speed);
      for (int ch = 0; ch < 2; ch++)
        if (r.channels[ch].opened)
          std::printf(" channel %d shows %.3f (%.1f %% of the speed)", ch, seg.shown_rate[ch],
                      100.0 * seg.shown_rate[ch] / seg.speed);
      std::printf("\n");
    }
    std::printf("%s after %.2f s wall, %.2f s CPU\n", r.ended ? "ended" : "stopped", r.wall_s,
                r.cpu_s);
  }
  return kExitOk;
}

const CommandRegistration kPlay(
    "play", "Play a clip on both channels without a window and report what happened",
    [](CLI::App& sub) {
      // The options are bound to the fields of this object, so it has to outlive this function;
      // the callback's copy of the pointer sees to that.
      auto a = std::make_shared<PlayArgs>();
      sub.add_option("FILE", a->file, "clip to play")->required();
      sub.add_option("--speed", a->speed, "1/4, 1/3, 1/2, 1, 2, 3 or 4");
      sub.add_option("--seek", a->seek, "start at this fraction of the clip")
          ->check(CLI::Range(0.0, 1.0));
      sub.add_option("--seconds", a->seconds, "stop after this many seconds")
          ->check(CLI::PositiveNumber);
      sub.add_flag("--json", a->json, "print the report as JSON");
      sub.add_flag("--audio", a->audio, "play the sound on the default audio device");
      sub.add_option("--speed-at", a->speed_at,
                     "SECONDS=SPEED: change the speed that long after the start (repeatable)");
      sub.add_option("--cores", a->cores, "run on this many processors only")
          ->check(CLI::PositiveNumber);
      return [a] { return run_play(*a); };
    });

}  // namespace
}  // namespace kavrin::cli
