#pragma once
// The main frame's outline: its rectangle with each corner cut in steps of 5, 3, 2, 1 and 1
// pixels over its first (or last) five rows.
#include <vector>

namespace kavrin {

struct CutRect {
  int left, top, right, bottom;  // right and bottom exclusive
  bool operator==(const CutRect&) const = default;
};

// The cells removed from a w x h window; none when the window is too small to cut.
std::vector<CutRect> FrameCornerCuts(int width, int height);
bool FrameShapeContains(int width, int height, int x, int y);
// A maximised frame, one with a menu, or one whose view has no window yet has no shape.
inline bool FrameWantsShape(bool maximised, bool has_menu, bool view_created) {
  return !maximised && !has_menu && view_created;
}

}  // namespace kavrin
