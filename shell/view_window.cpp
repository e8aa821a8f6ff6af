/*
 * Keeps the view's window handle and a packed fullscreen state in two independent atomics, so
 * threads can read them without a lock.
 */
#include "shell/view_window.h"

#include <atomic>

namespace kavrin {
namespace {
std::atomic<WindowHandle> g_view_window{0};
// The upper half starts as 0xFFFF, so FullscreenChannel() gives 65535.
std::atomic<std::uint32_t> g_fullscreen_state{0xFFFFu << 16};
}  // namespace

void SetViewWindow(WindowHandle view) { g_view_window.store(view, std::memory_order_relaxed); }
WindowHandle ViewWindow() { return g_view_window.load(std::memory_order_relaxed); }
void SetFullscreenState(std::uint32_t state) {
  g_fullscreen_state.store(state, std::memory_order_relaxed);
}
int FullscreenChannel() {
  return static_cast<int>(g_fullscreen_state.load(std::memory_order_relaxed) >> 16);
}

}  // namespace kavrin
