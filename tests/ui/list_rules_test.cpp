#include "skin/list_rules.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

// A 200-pixel bar: top 4, arrows 12 x 12, thumb 12 x 30, so the track is 142 pixels long and
// the thumb runs from 16 to 158.
ScrollbarMetrics Bar() {
  ScrollbarMetrics m;
  m.client_height = 200;
  m.top_height = 4;
  m.up_width = m.down_width = m.thumb_width = 12;
  m.up_height = m.down_height = 12;
  m.thumb_height = 30;
  return m;
}

TEST(ScrollbarRules, ThumbFollowsTheScrollPosition) {
  const ScrollbarMetrics m = Bar();
  ASSERT_EQ(m.TrackLength(), 142);
  struct Case {
    int limit, position, thumb_top;
    double scale;
  } cases[] = {
      {0, 0, 16, 0.0},      // every row fits: scale 0, thumb parked at the top
      {10, 0, 16, 14.2},    //
      {10, 5, 87, 14.2},    // 16 + (int)(14.2 * 5)
      {10, 10, 158, 14.2},  // the bottom of the track
      {10, 40, 158, 14.2},  // a position past the limit stays on the track
      {284, 1, 16, 0.5},    // (int) truncates
      {284, 3, 17, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.limit << " " << c.position);
    const ScrollbarPosition p = UpdateScrollbar(m, c.limit, c.position);
    EXPECT_EQ(p.thumb_top, c.thumb_top);
    EXPECT_DOUBLE_EQ(p.scale, c.scale);
  }
}

TEST(ScrollbarRules, ClampKeepsTheThumbOnTheTrack) {
  const ScrollbarMetrics m = Bar();
  EXPECT_EQ(ClampThumbTop(m, -50), 16);
  EXPECT_EQ(ClampThumbTop(m, 100), 100);
  EXPECT_EQ(ClampThumbTop(m, 500), 158);
  // A bar shorter than its images: the upper bound wins, then the lower one.
  ScrollbarMetrics tiny = m;
  tiny.client_height = 40;
  EXPECT_EQ(ClampThumbTop(tiny, 0), 16);
}

TEST(ScrollbarRules, HitZones) {
  const ScrollbarMetrics m = Bar();
  struct Case {
    int x, y, zone;
  } cases[] = {
      {5, 2, ZONE_TRACK},                                              // the top image is no button
      {5, 4, ZONE_UP},     {11, 15, ZONE_UP},   {12, 10, ZONE_TRACK},  // right of the arrow
      {5, 188, ZONE_DOWN}, {5, 199, ZONE_DOWN}, {5, 200, ZONE_TRACK}, {5, 60, ZONE_THUMB},
      {5, 89, ZONE_THUMB}, {5, 90, ZONE_TRACK}, {5, 59, ZONE_TRACK},  {-1, 60, ZONE_TRACK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(ScrollbarHitTest(m, 60, c.x, c.y), c.zone);
  }
}

TEST(ScrollbarRules, DraggedThumbNeverLeavesTheTrack) {
  const ScrollbarMetrics m = Bar();
  const ScrollbarPosition p = UpdateScrollbar(m, 10, 0);
  struct Case {
    int cursor_y, thumb_top, target;
  } cases[] = {
      {31, 16, 0},      // the thumb's centre on its highest place
      {102, 87, 5},     // (102 - 15 - 16) / 14.2 = 5
      {5000, 158, 10},  // far below: bottom of the track, last position
      {-5000, 16, 0},   // far above
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor_y);
    const ThumbDrag d = DragThumb(m, p, 10, c.cursor_y);
    EXPECT_EQ(d.thumb_top, c.thumb_top);
    EXPECT_EQ(d.target, c.target);
  }
  // Nothing to scroll: no division by the zero scale, and nowhere to go.
  EXPECT_EQ(DragThumb(m, UpdateScrollbar(m, 0, 0), 0, 120).target, 0);
}

TEST(RowColourRules, SelectionWinsOverThePlayingRow) {
  const RowColours normal{0xDEDEDE, kListBackground};
  struct Case {
    bool selected;
    int row, highlight;
    COLORREF text, back;
  } cases[] = {
      {true, 3, 3, kSelectedText, kSelectedBack},  // selected and playing
      {true, 2, 3, kSelectedText, kSelectedBack}, {false, 3, 3, kPlayingText, kPlayingBack},
      {false, 2, 3, 0xDEDEDE, kListBackground},   {false, 0, -1, 0xDEDEDE, kListBackground},
  };
  for (const Case& c : cases) {
    const RowColours got = RowColoursFor(c.selected, c.row, c.highlight, normal);
    EXPECT_EQ(got.text, c.text);
    EXPECT_EQ(got.back, c.back);
  }
}

TEST(FilterMenuPoint, PacksScreenCoordinates) {
  EXPECT_EQ(PackScreenPoint(300, 200), (200 << 16) | 300);
  for (auto [x, y] : {std::pair{0, 0}, {1599, 899}, {-20, 40}, {30, -5}}) {
    int gx = 0, gy = 0;
    UnpackScreenPoint(PackScreenPoint(x, y), &gx, &gy);
    EXPECT_EQ(gx, x);
    EXPECT_EQ(gy, y);
  }
}

}  // namespace
}  // namespace kavrin
