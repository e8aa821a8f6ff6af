#pragma once
// Placement rules of the docking satellite windows: aligned positions below the owner,
// snapping to the owner's edges while dragged, and following the owner when it moves.
#include <optional>

#include "skin/geometry.h"

namespace kavrin {

enum DockAlignment : int { ALIGN_LEFT = 0, ALIGN_CENTRE = 1, ALIGN_RIGHT = 2 };
constexpr int kDockMode = 3;         // docked below the owner
constexpr int kSnapTolerance = 10;   // pixels
constexpr int kMapFrameWidth = 975;  // the map frame's width setting at start

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// The x of a window of `width` aligned to the owner, before any offset.
int AlignedX(int alignment, const Rect& owner, int width);

// Snaps a proposed window rectangle to the owner's edges; returns the new top-left.
// `map_width` is W of the 264 rule.
Point SnapToOwner(const Rect& proposed, const Rect& owner, int map_width = kMapFrameWidth);

struct DockState {
  int mode = 1;
  int alignment = ALIGN_LEFT;
  bool docked = false;
  bool dragging = false;
  int offset = 0;
};

// Horizontal displacement of `own` from the aligned position, kept while docked.
int DockOffset(int alignment, const Rect& owner, const Rect& own);

// Where the window goes after the owner moved or resized (nullopt: stays); updates the
// state. Modes other than 3 sit at the owner's right side with its height less 8.
std::optional<Rect> FollowOwner(DockState& state, const Rect& owner, const Rect& own,
                                int map_width = kMapFrameWidth);

// Rectangle of `PlaceAt` in mode 3: the given size, hidden behind the owner's bottom edge
// at the aligned x; other modes: at the owner's right with the owner's height less 8.
Rect PlaceAtRect(const DockState& state, const Rect& owner, const Rect& own, const Rect& size);

// The steps of `SlideIn` in mode 3: successive tops, 5 pixels apart, from behind the owner
// down to the owner's bottom edge (a single step without a delay).
std::vector<int> SlideSteps(const Rect& owner, const Rect& own, bool animated);

}  // namespace kavrin
