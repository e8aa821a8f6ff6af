#include "views/playlist_rules.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

TEST(PlaylistRules, CountsLine) {
  EXPECT_EQ(KindCountsText(0, 0, 0, 0), "상시: 0  이벤트: 0  수동: 0  주차: 0");
  EXPECT_EQ(KindCountsText(KindCounts{12, 3, 1, 20000}),
            "상시: 12  이벤트: 3  수동: 1  주차: 20000");
  // The library's line of the language, filled in order; anything but four counts falls
  // back to the Korean line, and the text is never read as a format.
  const struct {
    const char* format;
    const char* text;
  } cases[] = {
      {"Normal: %d  Event: %d  Manual: %d  Parking: %d",
       "Normal: 12  Event: 3  Manual: 1  Parking: 9"},
      {"%d/%d/%d/%d %s", "12/3/1/9 %s"},
      {"Normal: %d  Event: %d", "상시: 12  이벤트: 3  수동: 1  주차: 9"},
      {"%d %d %d %d %d", "상시: 12  이벤트: 3  수동: 1  주차: 9"},
      {"", "상시: 12  이벤트: 3  수동: 1  주차: 9"},
  };
  for (const auto& c : cases) EXPECT_EQ(KindCountsText(12, 3, 1, 9, c.format), c.text) << c.format;
}

TEST(PlaylistRules, RubberBandMovesTheDraggedEdge) {
  // Rectangles are left, top, right, bottom, so this one is 440 x 300. A drag moves just the edges
  // named by the hit code, and an edge pulled past its opposite stops there.
  const Rect w{100, 200, 540, 500};
  struct Case {
    int hit, x, y;
    Rect band;
  } cases[] = {
      {HIT_LEFT, 90, 0, {90, 200, 540, 500}},
      {HIT_RIGHT, 600, 0, {100, 200, 600, 500}},
      {HIT_TOP, 0, 150, {100, 150, 540, 500}},
      {HIT_TOP_LEFT, 110, 250, {110, 250, 540, 500}},
      {HIT_TOP_RIGHT, 500, 250, {100, 250, 500, 500}},
      {HIT_BOTTOM, 0, 650, {100, 200, 540, 650}},
      {HIT_BOTTOM_LEFT, 120, 450, {120, 200, 540, 450}},
      {HIT_BOTTOM_RIGHT, 560, 520, {100, 200, 560, 520}},
      {HIT_BOTTOM, 0, 100, {100, 200, 540, 200}},  // past the top edge: height 0
      {HIT_LEFT, 900, 0, {900, 200, 900, 500}},    // past the right edge: width 0
      {HIT_MOVE, 5, 5, {100, 200, 540, 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hit);
    EXPECT_EQ(RubberBandRect(w, c.hit, c.x, c.y), c.band);
  }
}

// The edge opposite a vertical drag stays put: a top drag with bottom 600 gives 600 - 300 = 300. A
// left drag instead keeps the new left edge and derives the right one, 300 + 440 = 740.
TEST(PlaylistRules, ResizeKeepsTheSkinWidthAndMinimumHeight) {
  const int skin_w = 440, skin_h = 300;
  struct Case {
    Rect band;
    int hit;
    bool applied;
    Rect result;
  } cases[] = {
      // Bottom dragged up past the minimum: exactly the skin's height from the top.
      {{100, 200, 540, 350}, HIT_BOTTOM, true, {100, 200, 540, 500}},
      {{100, 200, 540, 350}, HIT_BOTTOM_RIGHT, true, {100, 200, 540, 500}},
      // Top dragged down past the minimum: the bottom stays.
      {{100, 400, 540, 600}, HIT_TOP, true, {100, 300, 540, 600}},
      // Taller than the skin: kept.
      {{100, 200, 540, 700}, HIT_BOTTOM, true, {100, 200, 540, 700}},
      // Sides never change the width.
      {{100, 200, 900, 500}, HIT_RIGHT, true, {100, 200, 540, 500}},
      {{300, 200, 540, 500}, HIT_LEFT, true, {300, 200, 740, 500}},
      // No band to apply.
      {{100, 200, 540, 200}, HIT_BOTTOM, false, {}},
      {{}, HIT_BOTTOM, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.band.top << " " << c.band.bottom << " " << c.hit);
    Rect out;
    EXPECT_EQ(ResizeResult(c.band, c.hit, skin_w, skin_h, &out), c.applied);
    // A refused band, empty or of zero height, promises nothing about out.
    if (c.applied) {
      EXPECT_EQ(out, c.result);
    }
  }
}

TEST(PlaylistRules, LayoutGrowsTheListWithTheWindow) {
  const Rect skin_list{6, 6, 434, 262};
  PlaylistLayout l = LayoutPlaylist(440, 300, 32, skin_list, 300);
  EXPECT_EQ(l.background, (Rect{0, 0, 440, 268}));
  EXPECT_EQ(l.bar, (Rect{0, 268, 440, 300}));
  EXPECT_EQ(l.list, skin_list);
  // The 150 extra pixels go to the list, 262 + 150 = 412, while the bar keeps its 32 and starts at
  // 450 - 32 = 418.
  l = LayoutPlaylist(440, 450, 32, skin_list, 300);
  EXPECT_EQ(l.bar, (Rect{0, 418, 440, 450}));
  EXPECT_EQ(l.list, (Rect{6, 6, 434, 412}));
}

}  // namespace
}  // namespace kavrin
