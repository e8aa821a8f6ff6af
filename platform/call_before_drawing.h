#pragma once
// Work for the event loop that goes ahead of the toolkit's drawing. CallAfter runs only once
// the loop is idle, after every window has been laid out and drawn; work that other threads
// carry on (opening a clip for the players) can start first and overlap the drawing.
#include <wx/window.h>

#include <functional>

namespace kavrin {

// UI thread. Runs `work` from the event loop before it lays out and draws again; nothing
// when `window` is gone by then.
void CallBeforeDrawing(wxWindow* window, std::function<void()> work);

}  // namespace kavrin
