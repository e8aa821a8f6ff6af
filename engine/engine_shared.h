#pragma once
// Engine-wide state shared by the two players, the renderers and the main view.
#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "engine/render/interfaces.h"
#include "platform/message.h"

namespace kavrin {

struct VideoState;

// Engine events travel as SDL user events; the event number sits in the code field.
enum EngineEvent : std::int32_t {
  EV_ALLOC_PICTURE = 24,
  EV_REFRESH = 25,
  EV_QUIT = 26,
  EV_RESUME = 27,
  EV_CLIP_ENDED = 28,
  EV_CALL = 29,  // engine-internal: run a handed-over call on the event thread
};

// The demuxer's "no time stamp" integer as a double.
constexpr double kNoPts = -9223372036854775808.0;

// How engine threads reach a window; the shell installs PostWindowMessage here, so the
// engine itself never links the window framework. Null drops the message.
using MessageSink = bool (*)(WindowHandle window, std::uint32_t message, WPARAM_ wparam,
                             LPARAM_ lparam);

// Above normal speed both channels show their pictures on one time line, in the front's
// clip time: at wall time `wall` a picture of time `pts` was shown, and the clip runs on
// from there at `speed`, however late the pictures come. The first picture shown after a
// pause, resume, step, speed change or seek of either channel starts it (`epoch` tells
// which run it belongs to).
struct TimeLine {
  double pts = kNoPts;
  double wall = 0;
  double speed = 0;
  int epoch = -1;
};

struct EngineShared {
  std::unique_ptr<IRenderable> renderer[2];
  std::unique_ptr<IRenderable> secondary_renderer[2];
  // Held by a decode thread while it uploads to the channel's renderers, and while the
  // event thread replaces them, so an upload never meets a destroyed renderer.
  std::mutex upload_lock[2];
  NativeWindow pane_window[2] = {0, 0};
  std::atomic<WindowHandle> view_window{0};
  std::atomic<MessageSink> post_message{nullptr};

  std::atomic<int> suspended[2] = {0, 0};
  std::atomic<int> render_skipped[2] = {1, 1};
  std::atomic<double> rear_offset{0.0};
  std::atomic<int> eof[2] = {1, 1};
  std::atomic<int> ended[2] = {0, 0};
  std::atomic<std::uint32_t> fullscreen_state{0xFFFF0000u};
  std::atomic<int> volume{50};
  std::atomic<int> saved_volume{50};
  // The user's mute: the sound is mixed at 0 while the volume keeps its value.
  std::atomic<int> sound_off{0};
  std::atomic<VideoState*> current_player[2] = {nullptr, nullptr};
  std::atomic<double> shown_pts[2] = {0.0, 0.0};
  // EV starts and moves the line, DEC clears it after a seek and reads it; under
  // `line_lock`. Every change of a run bumps `line_epoch` (UI, and DEC after a step).
  std::mutex line_lock;
  TimeLine line;
  std::atomic<int> line_epoch{0};
  // The front's sound clock on the common time line, as its offset from the wall clock,
  // and the wall time it was last published (by the audio callback at normal speed).
  std::atomic<double> clip_clock_offset{0.0};
  std::atomic<double> clip_clock_at{0.0};
  // 1 when the channel could not open its pictures: it never holds the other back.
  std::atomic<int> pictureless[2] = {0, 0};
  std::atomic<std::uint32_t> last_activity_tick[2] = {0, 0};
  std::atomic<int> mirror[2] = {0, 0};
  // 1: pictures stretched over their panes; 0: their shape kept (player_set_fill_window).
  std::atomic<int> fill_window{1};

  int video_width = 1920;
  int video_height = 1080;
  int surface_width = 1920;
  int surface_height = 1080;
  int rgb_mode = 0;
  int bits_per_pixel = 16;
  AVPixelFormat dest_pix_fmt = AV_PIX_FMT_RGB565LE;
  std::uint32_t surface_format = FMT_R5G6B5;
  std::atomic<int> reset_countdown{0};

  // The one audio device (front channel only); 0 when closed.
  std::atomic<SDL_AudioDeviceID> audio_device{0};
  std::atomic<int> audio_device_paused{1};
  // While its player stands paused the device is closed (SDL's thread would go on feeding
  // it silence, hundreds of wake-ups a second) and opened again with the same format when
  // the player goes on. Open, close, pause and these fields are under `audio_lock`.
  std::mutex audio_lock;
  VideoState* audio_owner = nullptr;
  SDL_AudioSpec audio_spec{};
  bool audio_suspended = false;
  double audio_paused_since = -1;
  // Armed by every open, never cleared: mutes the last 3 % of a clip.
  std::atomic<bool> near_end_mute_armed{false};

  // Makes one renderer; the real one by default, a double in tests.
  std::function<std::unique_ptr<IRenderable>()> renderer_factory;
  // Desktop depth for the RGB fall-back; 0 asks SDL.
  int desktop_bits = 0;
  // Client sizes of the two panes, forwarded by the view on every resize.
  std::atomic<int> pane_width[2] = {0, 0};
  std::atomic<int> pane_height[2] = {0, 0};

  // Pixels a second one decoder frame thread is given (video_decode_threads); tests lower it
  // to make small clips take more threads.
  std::atomic<double> decode_thread_pixel_rate{260e6};

  // Where the numbered renderer results go (standard output unless a tool needs it).
  std::atomic<FILE*> trace_out{stdout};

  // Tools that pick streams themselves: the stream index given to player_open is used
  // for every container, not only AVI.
  std::atomic<int> stream_choice_any_format{0};

  // Tests drain the picture queues themselves when this is 0.
  std::atomic<int> display_steps{1};

  // Wakes a channel's refresh ticker before its next planned display step: a picture was
  // queued, the other channel showed one (pacing), or the player is closing.
  struct RefreshSignal {
    std::mutex lock;
    std::condition_variable cond;
    bool wake = false;
  };
  RefreshSignal refresh_signal[2];
};

EngineShared& engine();

// Stream choice and AVI frame counts handed over by the library, per channel.
extern std::atomic<int> avi_video_stream[2];
extern std::atomic<int> avi_frame_count[2];

// The FLUSH marker's data pointer; a packet is the marker when its data equals this.
const std::uint8_t* flush_marker_data();

// Every drawing attempt leaves its channel's acknowledgement for a renderer rebuild:
// false with `render_skipped` := 1 while the channel is suspended, else true with 0.
bool engine_may_draw(int channel);

// Wall clock in microseconds and the system tick count in milliseconds.
std::int64_t engine_now_us();
double engine_now_s();
std::uint32_t engine_tick_ms();

// Posts a window message to view_window through the installed sink.
void engine_post_view_message(std::uint32_t message, WPARAM_ wparam, LPARAM_ lparam);

// Engine event queue.
bool engine_push_event(std::int32_t code, void* data);
// Waits until an engine event was pushed after `seen` (a value of engine_events_pushed())
// or `timeout_ms` passed.
std::uint64_t engine_events_pushed();
void engine_wait_for_push(std::uint64_t seen, int timeout_ms);
// Wakes the refresh ticker of `channel` (0 or 1).
void engine_wake_refresh(int channel);
// Wakes every thread of the player that may wait for a change of its state: its demux and
// decode threads and its ticker.
void player_wake(VideoState* is);
// The player's wake count, and a wait of at most `max_s` seconds until it differs from
// `seen` (read before the waiter looked at the state it waits on).
std::uint64_t player_wakes(VideoState* is);
void player_idle_wait(VideoState* is, std::uint64_t seen, double max_s);
// Removes queued engine events with this code (any code when -1) and payload; returns
// how many were removed.
int engine_remove_events(std::int32_t code, const void* data);

// Players that events may still reach. The event thread dispatches under this
// registry's lock, so a player leaves it only between two dispatches.
void engine_register_player(VideoState* is);
void engine_unregister_player(VideoState* is);

// Allocation fault injection for tests: the next `n` allocations at `site` fail.
enum class AllocSite { kPacketNode, kPicture, kPlayer, kCount };
void engine_fail_next_allocations(AllocSite site, int n);
bool engine_allocation_should_fail(AllocSite site);

// Pause or unpause the audio device only when its state changes: the audio callback may
// be polling its queue while holding the device lock.
void engine_pause_audio(bool pause);

}  // namespace kavrin
