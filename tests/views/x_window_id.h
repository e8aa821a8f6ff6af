#pragma once
// The X11 window id of a top-level wx window, for xdotool. Kept apart: the X11 headers'
// macros (None, Bool) clash with GoogleTest.
class wxWindow;

namespace kavrin::test {

unsigned long XWindowIdOf(wxWindow* top_level);

}  // namespace kavrin::test
