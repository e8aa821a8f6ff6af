// The three clocks of a player.
#include "engine/player.h"
#include "engine/video_state.h"

namespace kavrin {

bool player_has_audio(const VideoState* is) { return is->audio_index.load() >= 0; }

// Sound plays only at normal speed; at any other speed the sound clock stands still, so
// the pictures follow their own schedule.
bool master_is_audio(const VideoState* is) {
  return player_has_audio(is) && is->speed.load() == 1.0;
}

namespace {

// A paused player's clocks stand still.
double read_clock(const VideoState* is, const Clock& c) {
  if (is->paused.load()) return c.time.load();
  return engine_now_s() + c.offset.load();
}

}  // namespace

double get_audio_clock(const VideoState* is) {
  if (is->audio_suspended.load()) return is->audio_clock.time.load();
  return read_clock(is, is->audio_clock);
}

double get_video_clock(const VideoState* is) { return read_clock(is, is->video_clock); }

double get_master_clock(const VideoState* is) {
  return master_is_audio(is) ? get_audio_clock(is) : get_video_clock(is);
}

}  // namespace kavrin
