/*
 * Reads and writes two atomics in the engine's shared table; relaxed order means a new value tells
 * a reader nothing about other data.
 */
#include "engine/view_window.h"

#include "engine/engine_shared.h"

namespace kavrin {

void SetViewWindow(WindowHandle view) {
  engine().view_window.store(view, std::memory_order_relaxed);
}
WindowHandle ViewWindow() { return engine().view_window.load(std::memory_order_relaxed); }
void SetFullscreenState(std::uint32_t state) {
  engine().fullscreen_state.store(state, std::memory_order_relaxed);
}
// The shift is unsigned, so 0xFFFF comes back as 65535, not -1.
int FullscreenChannel() {
  return static_cast<int>(engine().fullscreen_state.load(std::memory_order_relaxed) >> 16);
}

}  // namespace kavrin
