#pragma once
// What ties the two channels together: pacing, the magnified view, renderer recovery.
#include "engine/render/interfaces.h"

namespace kavrin {

struct VideoState;

constexpr double kPacingTolerance = 0.05;
constexpr int kPacingStartSteps = 90;
constexpr int kResetRetryEvents = 2000;

// Maps a rectangle in pane client coordinates (pane w × h) to surface pixels, ordered,
// with even coordinates.
SourceRect map_pane_rect(int x1, int y1, int x2, int y2, int pane_w, int pane_h, int surface_w,
                         int surface_h);

// The same for a picture that fills only `area` of the pane (its shape kept): points are held
// to the picture first. An empty area is the whole pane.
SourceRect map_picture_rect(int x1, int y1, int x2, int y2, const PaneArea& area, int pane_w,
                            int pane_h, int surface_w, int surface_h);

void player_set_zoom(int mode, VideoState* is, int x1, int y1, int x2, int y2);
void player_draw_selection(VideoState* is, int x1, int y1, int x2, int y2);
// Rebuilds the four renderers after a device loss (main view's thread).
void player_reset_renderers();
// The view forwards every pane resize here (SDL sees no events of foreign windows).
void player_set_pane_size(int channel, int width, int height);
// 1 stretches the pictures over their panes, 0 keeps their shape between black bars; kept
// for renderers made later (a rebuild, the next start of the engine).
void player_set_fill_window(int fill);

// Waits of the rebuild, shortened by tests only.
struct ResetTiming {
  int settle_steps = 200, settle_ms = 10;
  int ack_steps = 400, ack_ms = 20;
};
void player_set_reset_timing(const ResetTiming& t);

}  // namespace kavrin
