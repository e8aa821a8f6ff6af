#pragma once
// What the X server shows in a window, read over a display connection of the test's own, so
// that it works while the UI thread is busy.
#include <vector>

class wxWindow;

namespace kavrin::test {
// Every second pixel of every second row of the top-left 100 x 100; empty without X.
std::vector<unsigned long> ScreenPixels(wxWindow* window);
}  // namespace kavrin::test
