/*
 * Lists the corner cells cut from the frame, row by row, and tests points against that list.
 */
#include "shell/frame_shape.h"

namespace kavrin {

namespace {
constexpr int kCornerSteps[] = {5, 3, 2, 1, 1};
}

std::vector<CutRect> FrameCornerCuts(int w, int h) {
  std::vector<CutRect> cuts;
  // Opposite corners must not overlap: a width of 9 gives no cuts, 10 does, and an uncut frame
  // contains its whole rectangle.
  if (w < 2 * kCornerSteps[0] || h < 2 * 5) return cuts;
  for (int i = 0; i < 5; ++i) {
    const int width = kCornerSteps[i];
    cuts.push_back({0, i, width, i + 1});
    cuts.push_back({w - width, i, w, i + 1});
    cuts.push_back({0, h - 1 - i, width, h - i});
    cuts.push_back({w - width, h - 1 - i, w, h - i});
  }
  return cuts;
}

bool FrameShapeContains(int w, int h, int x, int y) {
  if (x < 0 || y < 0 || x >= w || y >= h) return false;
  for (const CutRect& c : FrameCornerCuts(w, h))
    if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) return false;
  return true;
}

}  // namespace kavrin
