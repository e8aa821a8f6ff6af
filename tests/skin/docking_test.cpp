/*
 * Checks the rectangle arithmetic that snaps a window to its owner, places it below or beside that
 * owner and moves it when the owner moves. The cases share one owner of 1000 x 600, so each
 * expected value can be worked out by hand. FollowOwner both returns the next rectangle, or
 * nothing when the window is to stay, and updates the DockState it is given, so each scenario
 * starts from a fresh state.
 */
#include "skin/docking.h"

#include <gtest/gtest.h>

using namespace kavrin;

namespace {
const Rect kOwner{100, 100, 1100, 700};  // 1000 x 600
// Rect stores edges, so the size is added to the origin: At(108, 702, 300, 200) is {108, 702, 408,
// 902}.
Rect At(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }
}  // namespace

TEST(Snapping, EdgesWithinToleranceSnapExactly) {
  struct {
    const char* what;
    Rect proposed;
    Point expected;
  } cases[] = {
      {"left edge 8 px right of owner left, touching bottom", At(108, 702, 300, 200), {100, 700}},
      {"left edge 8 px left of owner left", At(92, 700, 300, 200), {100, 700}},
      {"right edge near owner left", At(-195, 300, 300, 200), {-200, 300}},
      {"left edge near owner right", At(1105, 300, 300, 200), {1100, 300}},
      {"right edge near owner right", At(795, 705, 300, 200), {800, 700}},
      {"left edge near owner right - 264", At(1100 - 270, 700, 200, 100), {1100 - 264, 700}},
      {"left edge near owner right - W + 264",
       At(1100 - 975 + 260, 700, 200, 100),
       {1100 - 975 + 264, 700}},
      {"bottom near owner top", At(400, -95, 300, 200), {400, -100}},
      {"top near owner top", At(1100, 95, 300, 200), {1100, 100}},
      {"bottom near owner bottom", At(1100, 505, 300, 200), {1100, 500}},
      {"11 px away does not snap", At(111, 711, 300, 200), {111, 711}},
      {"far away in both axes", At(3000, 3000, 300, 200), {3000, 3000}},
  };
  // The axes snap independently: with top -95 and height 200 the bottom is at 105, 5 px from the
  // owner's top, so y becomes -100 while x stays 400.
  for (const auto& c : cases) EXPECT_EQ(SnapToOwner(c.proposed, kOwner), c.expected) << c.what;
}

TEST(Docking, AlignedPositionsBelowTheOwner) {
  EXPECT_EQ(AlignedX(ALIGN_LEFT, kOwner, 300), 100);
  // Half of the spare width is added to the owner's left: 100 + (1000 - 300) / 2 = 450.
  EXPECT_EQ(AlignedX(ALIGN_CENTRE, kOwner, 300), 450);
  EXPECT_EQ(AlignedX(ALIGN_RIGHT, kOwner, 300), 800);

  DockState s;
  s.mode = kDockMode;
  s.alignment = ALIGN_RIGHT;
  Rect placed = PlaceAtRect(s, kOwner, At(0, 0, 10, 10), At(0, 0, 300, 200));
  EXPECT_EQ(placed, At(800, 500, 300, 200));  // hidden behind the owner's bottom edge
  EXPECT_EQ(SlideSteps(kOwner, placed, false), std::vector<int>{700});
  auto steps = SlideSteps(kOwner, placed, true);
  // The slide moves 5 px a step, 505 + 39 * 5 = 700; the size is asserted first because front()
  // and back() need a non-empty vector.
  ASSERT_EQ(steps.size(), 40u);
  EXPECT_EQ(steps.front(), 505);
  EXPECT_EQ(steps.back(), 700);

  DockState side;  // not docked below: at the owner's right with its height less 8
  // The width 250 comes from the third argument; 4 px are taken off at top and bottom, giving 104
  // to 696.
  EXPECT_EQ(PlaceAtRect(side, kOwner, At(0, 0, 250, 10), At(0, 0, 1, 1)),
            Rect(1100, 104, 1350, 696));
}

TEST(Docking, FollowOwnerKeepsTheDraggedOffsetForEveryAlignment) {
  for (int alignment : {ALIGN_LEFT, ALIGN_CENTRE, ALIGN_RIGHT}) {
    DockState s{kDockMode, alignment, true, false, 0};
    const Rect own = At(AlignedX(alignment, kOwner, 300) + 30, 700, 300, 200);
    s.offset = DockOffset(alignment, kOwner, own);
    EXPECT_EQ(s.offset, 30) << alignment;
    const Rect moved = kOwner.offset(-50, 20);
    auto next = FollowOwner(s, moved, own);
    ASSERT_TRUE(next) << alignment;
    EXPECT_EQ(*next, own.offset(-50, 20)) << alignment;
  }
}

TEST(Docking, FollowOwnerRedocksWithinTenPixelsAndUndocksOtherwise) {
  DockState s{kDockMode, ALIGN_LEFT, false, false, 0};
  // The window is 7 px right of and 9 px below its docked place at (100, 700), within the limit on
  // both axes.
  auto near = FollowOwner(s, kOwner, At(107, 709, 300, 200));
  ASSERT_TRUE(near);
  EXPECT_EQ(*near, At(100, 700, 300, 200));
  EXPECT_TRUE(s.docked);
  EXPECT_EQ(s.offset, 0);

  DockState far{kDockMode, ALIGN_LEFT, false, false, 0};
  // One axis out of range is enough: x is 7 px off, but y is 11.
  EXPECT_FALSE(FollowOwner(far, kOwner, At(107, 711, 300, 200)));
  EXPECT_FALSE(far.docked);

  DockState dragging{kDockMode, ALIGN_LEFT, false, true, 0};  // never re-docked mid-drag
  EXPECT_FALSE(FollowOwner(dragging, kOwner, At(100, 700, 300, 200)));

  DockState side{1, ALIGN_LEFT, true, false, 0};
  EXPECT_EQ(FollowOwner(side, kOwner, At(0, 0, 250, 10)), Rect(1100, 104, 1350, 696));
}
