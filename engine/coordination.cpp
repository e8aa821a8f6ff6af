/*
 * Keeps the two channels in step and rebuilds their renderers after a device loss. Both channels
 * share the atomics and renderer slots of `engine()`, and renderer work is handed over through
 * `engine_call`. Pane rectangles go through `dragged_source` to surface pixels before they become
 * a zoom source or a selection overlay. A loss runs in a circle: `device_loss_watch` suspends both
 * channels and posts a message, `player_reset_renderers` rebuilds, and a failed rebuild sets the
 * countdown that makes the watch raise the alarm again.
 */
#include "engine/coordination.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/engine_events.h"
#include "engine/player.h"
#include "engine/player_internal.h"

namespace kavrin {
namespace {

// Read without a lock by `player_reset_renderers`, so it has to be set before a rebuild starts.
ResetTiming g_reset_timing;

// Rounds a positive odd value up (303 becomes 304); zero and negative values pass unchanged.
int even(int v) { return v > 0 && (v % 2) ? v + 1 : v; }

// Suspends before posting, so drawing has stopped by the time the message is handled. The raised
// flags also keep `device_loss_watch` from posting the same loss twice.
void raise_alarm() {
  EngineShared& e = engine();
  e.suspended[0].store(1);
  e.suspended[1].store(1);
  engine_post_view_message(WM_RENDERER_LOST, 0, 0);
}

// `upload_lock[ch]` covers both renderers that receive the pictures of channel `ch`, whichever
// pane they draw into.
void destroy_renderers() {
  EngineShared& e = engine();
  for (int ch = 0; ch < 2; ch++) {
    std::lock_guard<std::mutex> lk(e.upload_lock[ch]);
    e.renderer[ch].reset();
    e.secondary_renderer[ch].reset();
  }
}

// Surface pixels of a rectangle dragged over the channel's pane, wherever its picture sits.
SourceRect dragged_source(int ch, int x1, int y1, int x2, int y2) {
  EngineShared& e = engine();
  PaneArea area;
  // Has to wait for the call to finish: the lambda writes into the local `area`, which is read
  // right after.
  engine_call(
      [ch, &area] {
        if (IRenderable* p = engine().renderer[ch].get()) area = p->PictureArea();
      },
      true);
  return map_picture_rect(x1, y1, x2, y2, area, e.pane_width[ch].load(), e.pane_height[ch].load(),
                          e.surface_width, e.surface_height);
}

}  // namespace

SourceRect map_pane_rect(int x1, int y1, int x2, int y2, int pane_w, int pane_h, int surface_w,
                         int surface_h) {
  // A pane without a size gives an empty rectangle, which also keeps the divisions below from
  // dividing by zero.
  if (pane_w <= 0 || pane_h <= 0) return {};
  // Multiplies before dividing, in 64 bits, to keep precision without overflow: x = 101 in a 640
  // wide pane on a 1920 wide surface gives 303, evened to 304.
  auto mx = [&](int x) {
    return even(static_cast<int>(static_cast<long long>(surface_w) * x / pane_w));
  };
  auto my = [&](int y) {
    return even(static_cast<int>(static_cast<long long>(surface_h) * y / pane_h));
  };
  const int ax = mx(x1), bx = mx(x2), ay = my(y1), by = my(y2);
  SourceRect r;
  r.left = std::min(ax, bx);
  r.top = std::min(ay, by);
  r.right = r.left + std::abs(bx - ax);
  r.bottom = r.top + std::abs(by - ay);
  return r;
}

SourceRect map_picture_rect(int x1, int y1, int x2, int y2, const PaneArea& area, int pane_w,
                            int pane_h, int surface_w, int surface_h) {
  if (area.width <= 0 || area.height <= 0)
    return map_pane_rect(x1, y1, x2, y2, pane_w, pane_h, surface_w, surface_h);
  // Points on the black bars land on the picture's edge. With `area.x` 80 and width 480, x = 40
  // becomes 0 and x = 600 becomes 480.
  auto in_x = [&](int x) { return std::clamp(x - area.x, 0, area.width); };
  auto in_y = [&](int y) { return std::clamp(y - area.y, 0, area.height); };
  return map_pane_rect(in_x(x1), in_y(y1), in_x(x2), in_y(y2), area.width, area.height, surface_w,
                       surface_h);
}

// True while this channel is more than the tolerance ahead of the other. It also publishes this
// channel's shown time, which the other one compares against. The first 91 steps (0 to 90) run
// free and publish nothing. A partner that is absent, at its end or without pictures never holds
// this one back.
bool pacing_holds_back(VideoState* is, int steps_before) {
  if (steps_before <= kPacingStartSteps) return false;
  EngineShared& e = engine();
  const double last = is->last_shown_pts.load();
  if (is->channel == 0) {
    e.shown_pts[0].store(last);
    return e.current_player[1].load() && e.eof[1].load() == 0 && e.pictureless[1].load() == 0 &&
           last > e.shown_pts[1].load() + kPacingTolerance;
  }
  // Moves the rear onto the front's time. Shown at 10.00 with an offset of 2.00 it counts as
  // 12.00: held while the front is at 11.90, let go at 11.96.
  const double mine = last + e.rear_offset.load();
  e.shown_pts[1].store(mine);
  return e.current_player[0].load() && e.eof[0].load() == 0 && e.pictureless[0].load() == 0 &&
         mine > e.shown_pts[0].load() + kPacingTolerance;
}

void player_set_pane_size(int channel, int width, int height) {
  if (channel != 0 && channel != 1) return;
  EngineShared& e = engine();
  // Stored as well as passed on: the rectangle mapping and a later rebuild read the size from
  // here.
  e.pane_width[channel].store(width);
  e.pane_height[channel].store(height);
  engine_call(
      [channel, width, height] {
        EngineShared& s = engine();
        // The channel's own primary and the other channel's secondary draw into this pane.
        if (IRenderable* r = s.renderer[channel].get()) r->SetWindowSize(width, height);
        if (IRenderable* r = s.secondary_renderer[(channel + 1) % 2].get())
          r->SetWindowSize(width, height);
      },
      false);
}

void player_set_fill_window(int fill) {
  EngineShared& e = engine();
  e.fill_window.store(fill == 1 ? 1 : 0);
  engine_call(
      [] {
        EngineShared& s = engine();
        // Read when the call runs, not when it was queued, so after several quick changes the
        // latest value is applied.
        const int f = s.fill_window.load();
        for (auto* set : {s.renderer, s.secondary_renderer})
          for (int ch = 0; ch < 2; ++ch)
            if (IRenderable* r = set[ch].get()) r->SetFillWindow(f);
      },
      false);
}

void player_set_zoom(int mode, VideoState* is, int x1, int y1, int x2, int y2) {
  if (!is || is->display_enabled.load() != 1) return;
  const int ch = is->channel;
  // Set even if drawing is refused below: `show_picture` presents the secondary as long as this is
  // 1.
  is->zoom_on.store(mode == 1 ? 1 : 0);
  if (mode == 1) {
    const SourceRect r = dragged_source(ch, x1, y1, x2, y2);
    if (!engine_may_draw(ch)) return;
    engine_call(
        [ch, r, is] {
          if (IRenderable* s = engine().secondary_renderer[ch].get()) {
            catch_up_secondary(is);
            s->SetSourceRect(r);
            s->PresentNext();
          }
        },
        true);
    player_refresh(is, 1);
    return;
  }
  if (!engine_may_draw(ch)) return;
  engine_call(
      [ch] {
        // Overlay 1 is the rectangle of `player_draw_selection`, so leaving the zoom clears the
        // selection too.
        if (IRenderable* p = engine().renderer[ch].get()) p->RemoveOverlay(1);
      },
      true);
  player_refresh(is, 1);
}

void player_draw_selection(VideoState* is, int x1, int y1, int x2, int y2) {
  if (!is || is->display_enabled.load() != 1) return;
  const int ch = is->channel;
  if (engine_may_draw(ch)) {
    // The old rectangle goes first, so it is gone even if the channel is suspended before the new
    // one is added.
    engine_call(
        [ch] {
          if (IRenderable* p = engine().renderer[ch].get()) p->RemoveOverlay(1);
        },
        true);
  }
  const SourceRect r = dragged_source(ch, x1, y1, x2, y2);
  // Asked again because the channel may have been suspended during the waiting calls above.
  if (!engine_may_draw(ch)) return;
  engine_call(
      [ch, r] {
        if (IRenderable* p = engine().renderer[ch].get())
          p->AddRectangleOverlay(1, r.left, r.top, r.right, r.bottom, 6.0f, 0xFFFFFF, 255);
      },
      true);
  player_refresh(is, 0);
}

void device_loss_watch() {
  EngineShared& e = engine();
  // While a retry is pending both channels stay suspended, which blocks the loss test below; only
  // this countdown can raise the next alarm. Set to 2000, it does so on the 2000th call.
  const int countdown = e.reset_countdown.load();
  if (countdown > 1) {
    e.reset_countdown.store(countdown - 1);
  } else if (countdown == 1) {
    e.reset_countdown.store(0);
    raise_alarm();
  } else {
    IRenderable* front = e.renderer[0].get();
    if (front && front->IsDeviceLost() && !e.suspended[0].load() && !e.suspended[1].load())
      raise_alarm();
  }
}

void player_set_reset_timing(const ResetTiming& t) { g_reset_timing = t; }

void player_reset_renderers() {
  EngineShared& e = engine();
  e.suspended[0].store(1);
  e.suspended[1].store(1);
  // By default 200 waits of 10 ms, 2 seconds in all.
  for (int i = 0; i < g_reset_timing.settle_steps; i++) SDL_Delay(g_reset_timing.settle_ms);
  // Every drawing attempt on a suspended channel acknowledges with render_skipped.
  for (int i = 0; i < g_reset_timing.ack_steps; i++) {
    // Ends early once both channels have acknowledged. Without that the wait runs out after 400 ×
    // 20 ms, 8 seconds, and the rebuild goes ahead anyway.
    if (e.render_skipped[0].load() == 1 && e.render_skipped[1].load() == 1) break;
    SDL_Delay(g_reset_timing.ack_ms);
  }
  bool ok = false;
  engine_call(
      [&ok] {
        EngineShared& s = engine();
        // All old renderers go before the first new one is made.
        destroy_renderers();
        struct Step {
          std::unique_ptr<IRenderable>* slot;
          int pane;
          int channel;  // whose pictures it receives
        };
        // Each channel's primary draws into its own pane and its secondary into the other pane.
        // The lock taken below therefore follows `channel`, not `pane`.
        const Step steps[4] = {{&s.renderer[0], 0, 0},
                               {&s.secondary_renderer[0], 1, 0},
                               {&s.renderer[1], 1, 1},
                               {&s.secondary_renderer[1], 0, 1}};
        int n = 1;
        ok = true;
        for (const Step& st : steps) {
          std::unique_ptr<IRenderable> r = s.renderer_factory ? s.renderer_factory() : nullptr;
          // A missing factory or a null renderer counts as a failure like any other.
          RenderResult hr = r ? r->Initialize(s.pane_window[st.pane], true) : RenderResult::kFail;
          if (Failed(hr)) {
            ok = false;
            break;
          }
          std::fprintf(s.trace_out.load(), "[*%d] hr = 0x%08X\n", n++, static_cast<unsigned>(hr));
          hr = r->CreateVideoSurfaces(s.surface_width, s.surface_height, s.surface_format);
          if (Failed(hr)) {
            ok = false;
            break;
          }
          std::fprintf(s.trace_out.load(), "[*%d] hr = 0x%08X\n", n++, static_cast<unsigned>(hr));
          r->SetFillWindow(s.fill_window.load());
          // A pane that has not reported a size yet is left alone; its first resize sets it.
          if (s.pane_width[st.pane].load() > 0)
            r->SetWindowSize(s.pane_width[st.pane].load(), s.pane_height[st.pane].load());
          // Held only for the move, so the slot receives a renderer that is already fully set up.
          std::lock_guard<std::mutex> lk(s.upload_lock[st.channel]);
          *st.slot = std::move(r);
        }
        std::fflush(s.trace_out.load());
        // All four or none: one failure also drops those already built.
        if (!ok) destroy_renderers();
      },
      true);
  if (ok) {
    // Drawing resumes only here, after the waiting call has filled all slots.
    e.suspended[0].store(0);
    e.suspended[1].store(0);
    e.reset_countdown.store(0);
  } else {
    // Both channels stay suspended until a later rebuild succeeds.
    e.reset_countdown.store(kResetRetryEvents);
  }
}

}  // namespace kavrin
