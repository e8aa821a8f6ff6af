#pragma once
// Process-wide values of the shell, one instance. Written on the UI thread; the screen size
// is written once before any other thread starts.
namespace kavrin {

class ResourceLibrary;

struct ShellShared {
  int screen_width = 0;  // the primary screen, measured at start
  int screen_height = 0;
  // The rectangle a full-screen pane covers; the origin stays 0, 0 until it is measured.
  int fullscreen_left = 0;
  int fullscreen_top = 0;
  int fullscreen_width = 0;
  int fullscreen_height = 0;
  // The size of the skin's main window; the frame's minimum size.
  int skin_width = 0;
  int skin_height = 0;
  // The resource library, owned by the application object.
  const ResourceLibrary* resource_library = nullptr;
  int drag_edge = 0;    // the edge being dragged by a skinned border
  int busy_cursor = 0;  // 1 while the busy pointer is shown
};

inline ShellShared shell_shared;

}  // namespace kavrin
