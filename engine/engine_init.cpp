// Engine start and stop: SDL, the engine event thread and the four renderers.
#include <cstdio>

#include "engine/engine_events.h"
#include "engine/player.h"
#include "engine/player_internal.h"
#include "engine/render/sdl_renderer.h"
#include "platform/log.h"

namespace kavrin {
namespace {

// True only while SDL video is up. It is written on the event thread, and desktop_bits() checks it
// because SDL can report a display mode only with video initialised.
bool g_video_subsystem = false;

void print_hr(const char* tag, int n, RenderResult hr) {
  std::fprintf(engine().trace_out.load(), "[%s%d] hr = 0x%08X\n", tag, n,
               static_cast<unsigned>(hr));
}

// A preset depth wins over SDL, and 32 is the answer when video is down or the query fails.
int desktop_bits() {
  EngineShared& e = engine();
  if (e.desktop_bits > 0) return e.desktop_bits;
  SDL_DisplayMode mode{};
  if (g_video_subsystem && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    int bits = SDL_BITSPERPIXEL(mode.format);
    // 24-bit colour kept in 32-bit pixels counts as 32.
    if (SDL_BYTESPERPIXEL(mode.format) == 4) bits = 32;
    return bits;
  }
  return 32;
}

// Creates the four renderers one after another on this (the event) thread.
int create_renderers() {
  EngineShared& e = engine();
  if (!e.renderer_factory) return 0;
  auto make = [&](std::unique_ptr<IRenderable>* slot, int channel, NativeWindow pane, int n,
                  bool first) -> bool {
    std::unique_ptr<IRenderable> r = e.renderer_factory();
    RenderResult hr = r ? r->Initialize(pane, true) : RenderResult::kFail;
    print_hr("", n, hr);
    if (first && Failed(hr)) return false;
    hr = r ? r->CreateVideoSurfaces(e.surface_width, e.surface_height, e.surface_format)
           : RenderResult::kFail;
    print_hr("", n + 1, hr);
    if (first && Failed(hr)) {
      e.rgb_mode = 1;
      const RgbSettings rgb = rgb_surface_settings(desktop_bits(), e.video_width);
      e.bits_per_pixel = rgb.bits_per_pixel;
      e.dest_pix_fmt = rgb.pix_fmt;
      e.surface_format = rgb.surface_format;
      e.surface_width = e.video_width + rgb.extra_width;
      hr = r->CreateVideoSurfaces(e.surface_width, e.surface_height, e.surface_format);
      print_hr("", 2, hr);
      if (Failed(hr)) return false;
    }
    if (r) r->SetFillWindow(e.fill_window.load());
    std::lock_guard<std::mutex> lk(e.upload_lock[channel]);
    *slot = std::move(r);
    return true;
  };
  bool ok = make(&e.renderer[0], 0, e.pane_window[0], 0, true);
  if (ok) {
    make(&e.secondary_renderer[0], 0, e.pane_window[1], 3, false);
    make(&e.renderer[1], 1, e.pane_window[1], 5, false);
    make(&e.secondary_renderer[1], 1, e.pane_window[0], 7, false);
  }
  std::fflush(e.trace_out.load());
  return ok ? 1 : 0;
}

void destroy_all_renderers() {
  EngineShared& e = engine();
  for (int ch = 0; ch < 2; ch++) {
    std::lock_guard<std::mutex> lk(e.upload_lock[ch]);
    if (e.renderer[ch]) e.renderer[ch]->ClearOverlays();
    e.renderer[ch].reset();
    e.secondary_renderer[ch].reset();
  }
}

}  // namespace

RgbSettings rgb_surface_settings(int bits, int video_width) {
  RgbSettings s;
  s.bits_per_pixel = bits;
  if (bits == 32) {
    s.pix_fmt = AV_PIX_FMT_BGRA;
    s.surface_format = FMT_A8R8G8B8;
  } else {
    s.pix_fmt = AV_PIX_FMT_RGB565LE;
    s.surface_format = FMT_R5G6B5;
  }
  // Pads the width up to a multiple of the depth passed in: at 32 bits, 1910 leaves 22, so 10 are
  // added to reach 1920. This uses the original depth, before the next step lowers it to 16.
  s.extra_width = bits > 0 && video_width % bits ? bits - video_width % bits : 0;
  // The conversion writes bits_per_pixel / 8 bytes a pixel; 24-bit desktops get RGB565.
  if (bits != 32) s.bits_per_pixel = 16;
  return s;
}

int player_engine_start_core() {
  av_log_set_level(AV_LOG_QUIET);
  av_log_set_flags(AV_LOG_SKIP_REPEATED);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // SDL would hold the screen saver off for as long as the program runs; the view holds it
  // off only while a clip plays.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) return 0;
  // Without a sound device the players go on without sound.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) LogErrorf("SDL audio: %s\n", SDL_GetError());
  SDL_EventState(SDL_WINDOWEVENT, SDL_IGNORE);
  SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
  if (engine_event_thread_start() < 0) return 0;
  return 1;
}

void player_engine_stop_core() { engine_event_thread_stop(); }

int player_engine_init(NativeWindow front_pane, NativeWindow rear_pane) {
  EngineShared& e = engine();
  if (!e.renderer_factory) e.renderer_factory = [] { return std::make_unique<SdlRenderer>(); };
  e.rgb_mode = 0;
  e.surface_format = FMT_YUY2;
  e.surface_width = e.video_width;
  e.surface_height = e.video_height;
  e.pane_window[0] = front_pane;
  e.pane_window[1] = rear_pane;
  if (!player_engine_start_core()) return 0;
  int ok = 0;
  engine_call(
      [&] {
        // SDL video belongs to this thread; without panes the renderers draw off screen.
        if ((front_pane || rear_pane) && !g_video_subsystem) {
          if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            LogErrorf("SDL video: %s\n", SDL_GetError());
            return;
          }
          g_video_subsystem = true;
          SDL_EventState(SDL_WINDOWEVENT, SDL_IGNORE);
          SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
        }
        ok = create_renderers();
      },
      true);
  if (!ok) {
    player_engine_shutdown();
    return 0;
  }
  e.render_skipped[0].store(1);
  e.render_skipped[1].store(1);
  return 1;
}

// The order matters: renderers go first, then SDL video, both on the event thread that created
// them, and only then does that thread stop. After a failed init this also works, since empty
// renderer slots are skipped.
void player_engine_shutdown() {
  engine_call(destroy_all_renderers, true);
  engine_call(
      [] {
        if (g_video_subsystem) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        g_video_subsystem = false;
      },
      true);
  player_engine_stop_core();
  // SDL itself is shut down when the process exits.
  static bool registered = false;
  // Keeps repeated start and stop cycles from registering SDL_Quit more than once.
  if (!registered) {
    registered = true;
    std::atexit(SDL_Quit);
  }
}

}  // namespace kavrin
