#pragma once
// The engine's control surface: one player per channel, all operations do nothing on a
// null player.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/engine_shared.h"
#include "engine/render/interfaces.h"

namespace kavrin {

struct VideoState;

// SDL, the engine event thread and the four renderers on the two panes (0: draw off
// screen). 1 on success, 0 on failure.
int player_engine_init(NativeWindow front_pane, NativeWindow rear_pane);
void player_engine_shutdown();
// SDL and the engine event thread only, without renderers (tests install their own).
int player_engine_start_core();
void player_engine_stop_core();

// The RGB fall-back for a desktop depth: conversion target, surface format and the
// width padding that makes the surface a multiple of the depth in pixels.
struct RgbSettings {
  int bits_per_pixel = 16;
  AVPixelFormat pix_fmt = AV_PIX_FMT_RGB565LE;
  std::uint32_t surface_format = FMT_R5G6B5;
  int extra_width = 0;
};
RgbSettings rgb_surface_settings(int desktop_bits, int video_width);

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
// The sound clock leads only at normal speed.
bool master_is_audio(const VideoState* is);

void player_pause(VideoState* is);
void player_resume(VideoState* is);
void player_toggle_pause(VideoState* is);
void player_step(VideoState* is);
void player_seek_to_us(VideoState* is, std::int64_t target_us);
void player_seek_to_fraction(VideoState* is, double fraction);
// To the picture at `target_us` itself rather than the key frame before it: the pictures
// between are decoded and dropped. While paused that picture is shown and the pause kept.
void player_seek_exact_us(VideoState* is, std::int64_t target_us);
// One picture's time of the channel's video (seconds); 0 when unknown.
double player_frame_seconds(const VideoState* is);
// speed := n when `faster`, else 1 / n.
void player_set_speed(VideoState* is, int n, int faster);
std::int64_t player_get_position_seconds(const VideoState* is);
double player_get_fraction(const VideoState* is);
void player_refresh(VideoState* is, int also_secondary);
// Mirrors the channel's pictures from now on, the one on screen included.
void player_set_mirror(VideoState* is, int mirror);
void player_set_fullscreen(VideoState* is, int mode);
RenderResult player_capture(VideoState* is, std::unique_ptr<std::uint8_t[]>* pixels, int* width,
                            int* height, int* stride);
void player_clear_frames();

// Picture allocation for the slot at write_slot (engine event thread, EV_ALLOC_PICTURE).
void alloc_picture(VideoState* is);

}  // namespace kavrin
