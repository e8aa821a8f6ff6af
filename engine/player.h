#pragma once
// The engine's control surface: one player per channel, all operations do nothing on a
// null player.
#include <cstdint>
#include <string>

#include "engine/engine_shared.h"
#include "engine/render/interfaces.h"

namespace kavrin {

struct VideoState;

// SDL, the engine event thread, without renderers (tests and tools install their own).
int player_engine_start_core();
void player_engine_stop_core();

// Opens `file_name` inside `folder` (UTF-8) on `channel`; `avi_stream` and `avi_frames`
// are the library's stream index and frame count for this channel (-1 when unknown).
VideoState* player_open(const std::string& folder, const std::string& file_name, int audio_off,
                        int channel, int avi_stream, int avi_frames);
void player_close(VideoState* is);

// Clocks (seconds).
double get_audio_clock(const VideoState* is);
double get_video_clock(const VideoState* is);
double get_master_clock(const VideoState* is);
bool player_has_audio(const VideoState* is);

void player_toggle_pause(VideoState* is);

// Picture allocation for the slot at write_slot (engine event thread, EV_ALLOC_PICTURE).
void alloc_picture(VideoState* is);

}  // namespace kavrin
