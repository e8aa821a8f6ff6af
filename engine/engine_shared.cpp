/*
 * Lets the engine's threads reach one another and the players: one shared state object, SDL user
 * events, wake signals and a registry of live players. A push hands its event to SDL first and
 * then raises a counter, which the event thread compares with a value read before it polled.
 * Player and ticker wakes are likewise recorded under a lock before the notify, so a thread not
 * yet waiting still sees them. Events carry raw player pointers, so dispatch looks each one up in
 * the registry before using it.
 */
#include "engine/engine_shared.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

#include "engine/video_state.h"

namespace kavrin {

EngineShared& engine() {
  static EngineShared shared;
  return shared;
}

std::atomic<int> avi_video_stream[2] = {-1, -1};
std::atomic<int> avi_frame_count[2] = {-1, -1};

namespace {
const std::uint8_t kFlushText[] = "FLUSH";
std::atomic<int> g_fail_allocations[static_cast<int>(AllocSite::kCount)] = {};

std::mutex& registry_mutex() {
  static std::mutex m;
  return m;
}
std::vector<VideoState*>& registry() {
  static std::vector<VideoState*> players;
  return players;
}

struct RemoveFilter {
  std::int32_t code;
  const void* data;
  int removed;
};

// SDL drops an event when its filter returns 0 and keeps it on 1. The payload is matched as a bare
// pointer value and never followed.
int SDLCALL remove_filter(void* userdata, SDL_Event* event) {
  auto* f = static_cast<RemoveFilter*>(userdata);
  if (event->type == SDL_USEREVENT && (f->code == -1 || event->user.code == f->code) &&
      event->user.data1 == f->data) {
    f->removed++;
    return 0;
  }
  return 1;
}
}  // namespace

const std::uint8_t* flush_marker_data() { return kFlushText; }

// The steady clock ignores changes to the system time, but its zero point is arbitrary, so only
// differences between readings mean anything.
std::int64_t engine_now_us() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

bool engine_may_draw(int channel) {
  EngineShared& e = engine();
  const bool suspended = e.suspended[channel].load() != 0;
  e.render_skipped[channel].store(suspended ? 1 : 0);
  return !suspended;
}

double engine_now_s() { return engine_now_us() / 1000000.0; }

// The cast wraps after 2^32 ms, about 49.7 days; unsigned subtraction of two ticks still gives the
// right gap across one wrap.
std::uint32_t engine_tick_ms() { return static_cast<std::uint32_t>(engine_now_us() / 1000); }

void engine_post_view_message(std::uint32_t message, WPARAM_ wparam, LPARAM_ lparam) {
  WindowHandle view = engine().view_window.load(std::memory_order_relaxed);
  MessageSink sink = engine().post_message.load();
  if (view != 0 && sink) sink(view, message, wparam, lparam);
}

namespace {
std::mutex g_push_lock;
std::condition_variable g_push_cond;
std::uint64_t g_pushed = 0;
}  // namespace

bool engine_push_event(std::int32_t code, void* data) {
  SDL_Event ev{};
  ev.type = SDL_USEREVENT;
  ev.user.code = code;
  ev.user.data1 = data;
  // On false nothing was queued, so `data` still belongs to the caller.
  if (SDL_PushEvent(&ev) != 1) return false;
  {
    std::lock_guard<std::mutex> lk(g_push_lock);
    g_pushed++;
  }
  g_push_cond.notify_one();
  return true;
}

std::uint64_t engine_events_pushed() {
  std::lock_guard<std::mutex> lk(g_push_lock);
  return g_pushed;
}

void engine_wait_for_push(std::uint64_t seen, int timeout_ms) {
  std::unique_lock<std::mutex> lk(g_push_lock);
  // With `seen` 7, a push between the caller's poll and this wait makes the count 8, and the wait
  // returns at once.
  g_push_cond.wait_for(lk, std::chrono::milliseconds(timeout_ms), [&] { return g_pushed != seen; });
}

void engine_wake_refresh(int channel) {
  if (channel != 0 && channel != 1) return;
  EngineShared::RefreshSignal& s = engine().refresh_signal[channel];
  {
    std::lock_guard<std::mutex> lk(s.lock);
    s.wake = true;
  }
  s.cond.notify_all();
}

void player_wake(VideoState* is) {
  {
    std::lock_guard<std::mutex> lk(is->idle_lock);
    // A count rather than a flag, because several threads may wait: each compares with its own
    // `seen`, so none uses up another's wake.
    is->wakes++;
  }
  is->idle_cond.notify_all();
  engine_wake_refresh(is->channel);
}

std::uint64_t player_wakes(VideoState* is) {
  std::lock_guard<std::mutex> lk(is->idle_lock);
  return is->wakes;
}

void player_idle_wait(VideoState* is, std::uint64_t seen, double max_s) {
  std::unique_lock<std::mutex> lk(is->idle_lock);
  is->idle_cond.wait_for(lk, std::chrono::duration<double>(max_s),
                         [&] { return is->wakes != seen; });
}

int engine_remove_events(std::int32_t code, const void* data) {
  RemoveFilter f{code, data, 0};
  SDL_FilterEvents(remove_filter, &f);
  return f.removed;
}

void engine_register_player(VideoState* is) {
  std::lock_guard<std::mutex> lk(registry_mutex());
  registry().push_back(is);
}

void engine_unregister_player(VideoState* is) {
  std::lock_guard<std::mutex> lk(registry_mutex());
  auto& r = registry();
  r.erase(std::remove(r.begin(), r.end(), is), r.end());
}

// Runs `fn` with the registry locked when `is` is still registered; false otherwise.
bool engine_with_live_player(VideoState* is, void (*fn)(VideoState*)) {
  // The lock stays held while `fn` runs, so unregistering waits for it to finish. `fn` must not
  // register, unregister or come back here, as the mutex is not recursive.
  std::lock_guard<std::mutex> lk(registry_mutex());
  auto& r = registry();
  if (std::find(r.begin(), r.end(), is) == r.end()) return false;
  fn(is);
  return true;
}

void engine_fail_next_allocations(AllocSite site, int n) {
  g_fail_allocations[static_cast<int>(site)].store(n);
}

bool engine_allocation_should_fail(AllocSite site) {
  auto& counter = g_fail_allocations[static_cast<int>(site)];
  int n = counter.load();
  while (n > 0) {
    // A failed exchange reloads `n`, so when two threads race for the last failure, one takes it
    // and the other sees 0 and leaves the loop.
    if (counter.compare_exchange_weak(n, n - 1)) return true;
  }
  return false;
}

void engine_pause_audio(bool pause) {
  EngineShared& e = engine();
  std::lock_guard<std::mutex> lock(e.audio_lock);
  SDL_AudioDeviceID dev = e.audio_device.load();
  if (dev == 0 && !e.audio_suspended) return;
  int want = pause ? 1 : 0;
  // The exchange records the wanted state and returns the previous one, so a repeated request
  // never reaches SDL.
  if (e.audio_device_paused.exchange(want) == want) return;
  // A closed device takes the state when it opens again.
  if (dev != 0) SDL_PauseAudioDevice(dev, want);
}

}  // namespace kavrin
