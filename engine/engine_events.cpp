#include "engine/engine_events.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/player.h"
#include "engine/player_internal.h"

namespace kavrin {
namespace {
SDL_Thread* g_event_thread = nullptr;
std::atomic<bool> g_event_thread_running{false};
std::atomic<SDL_threadID> g_event_thread_id{0};

struct EngineCallTask {
  std::function<void()> fn;
  SDL_sem* done;  // null when nobody waits
};

// Longest sleep of a playing ticker between display steps. A step that waits for its
// picture's time asks for that time, and whatever else matters wakes the ticker: a picture
// queued, the other channel showing one, pause, speed, seek, a redraw. Waking every 5 ms
// instead cost two thread wake-ups per channel for nothing 200 times a second.
constexpr double kRefreshRecheckS = 0.05;
// Longest wait of the event thread for a push; SDL's own events (device resets, quit)
// arrive without one and are seen within this time. Playing, pushes come far more often.
constexpr int kEventWaitMs = 200;

void handle_resume(VideoState* is) {
  {
    std::lock_guard<std::mutex> lock(is->pause_lock);
    is->paused.store(0);
    is->due_time.store(engine_now_s());
  }
  player_wake(is);
}

void handle_refresh(VideoState* is) {
  const bool idle = is->paused.load() && !is->show_immediately.load();
  is->refresh_at.store(engine_now_s() + (idle ? kIdleRecheckS : kRefreshRecheckS));
  if (is->ticker_done.load() != 1 && engine().display_steps.load()) video_refresh(is);
  const int ch = is->channel;
  if (ch == 0 || ch == 1) {
    EngineShared::RefreshSignal& s = engine().refresh_signal[ch];
    {
      std::lock_guard<std::mutex> lk(s.lock);
      is->refresh_queued.store(0);
    }
    s.cond.notify_all();
  } else {
    is->refresh_queued.store(0);
  }
}

void run_task(EngineCallTask* task) {
  task->fn();
  if (task->done)
    SDL_SemPost(task->done);
  else
    delete task;
}

int SDLCALL event_thread_main(void*) {
  g_event_thread_id.store(SDL_ThreadID());
  SDL_Delay(1);
  for (;;) {
    SDL_Event ev;
    const std::uint64_t seen = engine_events_pushed();
    // SDL's poll stops at the sentinel its pump leaves at the end of the queue, so an event
    // pushed behind that sentinel (and already counted in `seen`) comes only with a second
    // poll; without it the wait below would sit on a pending event.
    if (!SDL_PollEvent(&ev) && !SDL_PollEvent(&ev)) {
      audio_idle_check();
      engine_wait_for_push(seen, kEventWaitMs);
      continue;
    }
    if (ev.type == SDL_RENDER_DEVICE_RESET || ev.type == SDL_RENDER_TARGETS_RESET) {
      if (IRenderable* r = engine().renderer[0].get()) r->ForceDeviceLost();
    }
    device_loss_watch();
    // No pause after an event: the tickers queue display steps only when they are due,
    // so nothing here spins, and a pause would delay the other channel's step.
    if (!engine_dispatch_event(ev)) break;
  }
  // Calls handed over after the end run where they are made; finish queued ones here.
  g_event_thread_running.store(false);
  SDL_Event ev;
  while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_USEREVENT, SDL_USEREVENT) == 1)
    if (ev.user.code == EV_CALL) run_task(static_cast<EngineCallTask*>(ev.user.data1));
  g_event_thread_id.store(0);
  return 0;
}
}  // namespace

bool on_engine_event_thread() {
  return g_event_thread_running.load() && SDL_ThreadID() == g_event_thread_id.load();
}

void engine_call(std::function<void()> fn, bool wait) {
  if (!g_event_thread_running.load() || on_engine_event_thread()) {
    fn();
    return;
  }
  auto* task = new EngineCallTask{std::move(fn), wait ? SDL_CreateSemaphore(0) : nullptr};
  if (wait && !task->done) {
    task->fn();
    delete task;
    return;
  }
  if (!engine_push_event(EV_CALL, task)) {
    task->fn();
    if (task->done) SDL_DestroySemaphore(task->done);
    delete task;
    return;
  }
  if (wait) {
    SDL_SemWait(task->done);
    SDL_DestroySemaphore(task->done);
    delete task;
  }
}

bool engine_dispatch_event(const SDL_Event& ev) {
  if (ev.type == SDL_QUIT) return false;
  if (ev.type != SDL_USEREVENT) return true;
  auto* is = static_cast<VideoState*>(ev.user.data1);
  switch (ev.user.code) {
    case EV_ALLOC_PICTURE:
      engine_with_live_player(is, alloc_picture);
      break;
    case EV_REFRESH:
      engine_with_live_player(is, handle_refresh);
      break;
    case EV_QUIT:
      // A player whose demux thread failed asks to quit; that must not stop the engine
      // for the other channel or for later clips, so only the engine's own quit counts.
      return is != nullptr;
    case EV_RESUME:
      engine_with_live_player(is, handle_resume);
      break;
    case EV_CLIP_ENDED: {
      auto ch = reinterpret_cast<std::intptr_t>(ev.user.data1);
      if (ch == 0 || ch == 1) engine().ended[ch].store(1);
      break;
    }
    case EV_CALL:
      run_task(static_cast<EngineCallTask*>(ev.user.data1));
      break;
    default:
      break;
  }
  return true;
}

int engine_event_thread_start() {
  if (g_event_thread) return 0;
  g_event_thread_running.store(true);
  g_event_thread = SDL_CreateThread(event_thread_main, "engine_events", nullptr);
  if (!g_event_thread) {
    g_event_thread_running.store(false);
    return -1;
  }
  while (g_event_thread_id.load() == 0) SDL_Delay(1);
  return 0;
}

void engine_event_thread_stop() {
  if (!g_event_thread) return;
  engine_push_event(EV_QUIT, nullptr);
  SDL_WaitThread(g_event_thread, nullptr);
  g_event_thread = nullptr;
}

bool engine_event_thread_running() { return g_event_thread_running.load(); }

// Keeps at most one refresh event of the player queued, and queues the next one when the
// display step asked for it (refresh_at) or when woken, instead of every millisecond.
int SDLCALL refresh_tick_thread(void* arg) {
  auto* is = static_cast<VideoState*>(arg);
  EngineShared::RefreshSignal& sig = engine().refresh_signal[is->channel == 1 ? 1 : 0];
  while (!is->quit_requested.load()) {
    if (is->refresh_queued.load() == 0) {
      is->refresh_queued.store(1);
      if (!engine_push_event(EV_REFRESH, is)) {
        is->refresh_queued.store(0);
        is->refresh_at.store(engine_now_s() + 0.001);
      }
    }
    std::unique_lock<std::mutex> lk(sig.lock);
    while (!is->quit_requested.load()) {
      // Paused, nothing is shown until something wakes the ticker (resume, step, seek,
      // a picture queued, a redraw asked for).
      double wait =
          is->paused.load() && !is->show_immediately.load() ? kIdleRecheckS : kRefreshRecheckS;
      if (is->refresh_queued.load() == 0) {
        if (sig.wake) break;
        wait = std::min(wait, is->refresh_at.load() - engine_now_s());
        if (wait <= 0) break;
      }
      sig.cond.wait_for(lk, std::chrono::duration<double>(wait));
    }
    sig.wake = false;
  }
  is->ticker_done.store(1);
  return 0;
}

}  // namespace kavrin
