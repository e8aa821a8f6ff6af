/*
 * Computes where a satellite window goes relative to its owner, as plain rectangle arithmetic that
 * leaves the moving to the caller. SnapToOwner adjusts a proposed rectangle, while FollowOwner
 * docks a window lying close to the owner's bottom edge, stores its sideways offset in DockState
 * and adds that offset back on later calls. In mode 3, PlaceAtRect and SlideSteps agree on a start
 * with both bottom edges level, so the window can slide out from there.
 */
#include "skin/docking.h"

#include <cstdlib>

namespace kavrin {

namespace {

bool Near(int a, int b) { return std::abs(a - b) <= kSnapTolerance; }
bool Within(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

int AlignedX(int alignment, const Rect& owner, int width) {
  switch (alignment) {
    case ALIGN_LEFT:
      return owner.left;
    case ALIGN_RIGHT:
      return owner.right - width;
    default:
      return owner.left + (owner.width() - width) / 2;
  }
}

// Each axis is decided from the proposed rectangle alone, so a window near a corner can snap on
// both.
Point SnapToOwner(const Rect& p, const Rect& owner, int map_width) {
  Point out{p.left, p.top};
  const int w = p.width(), h = p.height();
  const bool spans_v = p.top < owner.bottom && p.bottom > owner.top;
  const bool touch_v = spans_v || Near(p.top, owner.top) || Near(p.top, owner.bottom) ||
                       Near(p.bottom, owner.top) || Near(p.bottom, owner.bottom);
  if (touch_v) {
    // The first match wins. The last two tests pull the left edge to points inside the owner: for
    // the first of them, with owner.right = 1000, a left edge from 726 to 746 becomes 736.
    if (Near(p.left, owner.left))
      out.x = owner.left;
    else if (Near(p.right, owner.left))
      out.x = owner.left - w;
    else if (Near(p.left, owner.right))
      out.x = owner.right;
    else if (Near(p.right, owner.right))
      out.x = owner.right - w;
    else if (Within(p.left, owner.right - 274, owner.right - 254))
      out.x = owner.right - 264;
    else if (Within(p.left, owner.right - map_width + 254, owner.right - map_width + 274))
      out.x = owner.right - map_width + 264;
  }
  const bool spans_h = p.left < owner.right && p.right > owner.left;
  const bool touch_h = spans_h || Near(p.left, owner.left) || Near(p.left, owner.right) ||
                       Near(p.right, owner.left) || Near(p.right, owner.right);
  if (touch_h) {
    if (Near(p.top, owner.top))
      out.y = owner.top;
    else if (Near(p.bottom, owner.bottom))
      out.y = owner.bottom - h;
    else if (Near(p.bottom, owner.top))
      out.y = owner.top - h;
    else if (Near(p.top, owner.bottom))
      out.y = owner.bottom;
  }
  return out;
}

int DockOffset(int alignment, const Rect& owner, const Rect& own) {
  if (alignment == ALIGN_RIGHT) return own.right - owner.right;
  return own.left - AlignedX(alignment, owner, own.width());
}

std::optional<Rect> FollowOwner(DockState& s, const Rect& owner, const Rect& own, int map_width) {
  const int w = own.width(), h = own.height();
  if (s.docked) {
    if (s.mode == kDockMode) {
      // The offset was measured as own − aligned, so it is added back for every alignment.
      const int x = AlignedX(s.alignment, owner, w) + s.offset;
      return Rect{x, owner.bottom, x + w, owner.bottom + h};
    }
    return Rect{owner.right, owner.top + 4, owner.right + w, owner.bottom - 4};
  }
  if (s.mode == kDockMode && !s.dragging) {
    if (Near(owner.bottom, own.top)) {
      s.docked = true;
      s.offset = 0;
      int x = own.left;
      if (Near(x, owner.left))
        x = owner.left;
      else if (Near(x, owner.right - 264))
        x = owner.right - 264;
      else if (Near(x, owner.right - map_width + 264))
        x = owner.right - map_width + 264;
      const Rect placed{x, owner.bottom, x + w, owner.bottom + h};
      // Measured from the snapped rectangle so that the next call repeats the same x. Left aligned
      // with owner.left = 100 and x = 130, the offset is 30, and an owner moved to 200 puts the
      // window at 230.
      s.offset = DockOffset(s.alignment, owner, placed);
      return placed;
    }
  }
  s.docked = false;
  return std::nullopt;
}

Rect PlaceAtRect(const DockState& s, const Rect& owner, const Rect& own, const Rect& size) {
  // Here only the width of own counts, and size is ignored.
  if (s.mode != kDockMode) {
    const int w = own.width();
    return Rect{owner.right, owner.top + 4, owner.right + w, owner.bottom - 4};
  }
  const int w = size.width(), h = size.height();
  const int x = AlignedX(s.alignment, owner, w);
  const int y = owner.bottom - h;
  return Rect{x, y, x + w, y + h};
}

std::vector<int> SlideSteps(const Rect& owner, const Rect& own, bool animated) {
  std::vector<int> tops;
  const int h = own.height();
  if (!animated || h <= 0) {
    tops.push_back(owner.bottom);
    return tops;
  }
  const int start = owner.bottom - h;
  // The final top is added apart so that any height ends exactly on the edge: a height of 12 gives
  // bottom - 7, bottom - 2, bottom.
  for (int travelled = 5; travelled < h; travelled += 5) tops.push_back(start + travelled);
  tops.push_back(owner.bottom);
  return tops;
}

}  // namespace kavrin
