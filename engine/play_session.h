#pragma once
// Plays one clip on both channels without a window and reports what happened; used by
// `kavrin-cli play` and the playback benchmarks.
#include <string>
#include <vector>

namespace kavrin {

struct PlayOptions {
  std::string path;
  int speed_n = 1;  // speed n, or 1/n when !faster
  int faster = 1;
  double seek_fraction = -1;  // < 0: from the start
  double seconds = 0;         // 0: until the clip ends
  bool audio = false;         // false: SDL's dummy audio driver
  // Speed changes during play: at `at_s` seconds after the start, speed n (or 1/n).
  struct SpeedChange {
    double at_s = 0;
    int n = 1;
    int faster = 1;
  };
  std::vector<SpeedChange> speed_changes;
  // > 0: pause both channels this long after the start, and end after `paused_s` seconds
  // of pause, measuring what the process costs meanwhile.
  double pause_at_s = 0;
  double paused_s = 5;
};

// One stretch of play at one speed.
struct PlaySegment {
  double from_s = 0, to_s = 0;  // since the start
  double speed = 1;
  double shown_rate[2] = {0, 0};  // clip seconds shown per wall second, per channel
};

struct PlayChannelReport {
  bool opened = false;
  int stream = -1;
  int presented = 0;
  int dropped = 0;
  int decode_threads = 0;  // the video decoder's frame threads at the end
  // Never decoded: they could not have been shown in time above normal speed. Of them,
  // `skipped_non_ref` were non-reference pictures the decoder passed over.
  int skipped = 0;
  int skipped_non_ref = 0;
  double last_pts = -1;  // time stamp of the last picture shown
};

struct PlayReport {
  PlayChannelReport channels[2];
  // Presentation-time difference of the same moment on both channels, once paced.
  double max_front_rear_gap_s = 0;
  double front_rear_gap_p95_s = 0;
  double max_av_drift_s = -1;  // |video clock - audio clock| of the front; -1: not measured
  double av_drift_p95_s = -1;
  std::vector<PlaySegment> segments;
  bool ended = false;
  double wall_s = 0, cpu_s = 0;
  double clip_seconds = 0;
  // While paused (after a settling second): CPU seconds per second, and context switches
  // per second of all the process's threads (each one a thread waking up).
  double paused_cpu_per_s = -1;
  double paused_wakeups_per_s = -1;
  std::string error;
};

// 0 played, 1 the clip could not be played (report.error says why).
int play_session(const PlayOptions& options, PlayReport* report);

}  // namespace kavrin
