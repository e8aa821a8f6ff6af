#pragma once
// The engine event thread: serves picture allocation, display steps, resume, end of clip
// and quit for every player.
#include <functional>

#include "engine/video_state.h"

namespace kavrin {

bool engine_with_live_player(VideoState* is, void (*fn)(VideoState*));

int engine_event_thread_start();
// Pushes a quit without a player and waits for the thread to end.
void engine_event_thread_stop();
bool engine_event_thread_running();

// Runs `fn` on the engine event thread, the only thread that drives the renderers'
// devices; with `wait`, returns once it ran. Runs it at once when called on that thread
// or when the thread is not running.
void engine_call(std::function<void()> fn, bool wait);
bool on_engine_event_thread();

// Handles one engine event; false when the loop must end.
bool engine_dispatch_event(const SDL_Event& ev);

}  // namespace kavrin
