#pragma once
// The main view's window handle and the full-screen state, which every window and the engine
// read to address the view: accessors over the engine's shared table.
#include <cstdint>

#include "platform/message.h"

namespace kavrin {

void SetViewWindow(WindowHandle view);
WindowHandle ViewWindow();
// The full-screen channel: 0 front, 1 rear, 0xFFFF none (the high 16 bits of the state).
void SetFullscreenState(std::uint32_t state);
int FullscreenChannel();

}  // namespace kavrin
