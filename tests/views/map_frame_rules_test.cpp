// The map frame's rules without a display: layout of the pieces, the rubber band of an edge
// drag, aspect ratio and minimum size of the result, and the keys it filters.
#include <gtest/gtest.h>

#include <ostream>

#include "views/map_frame_geometry.h"
#include "views/map_keys.h"

namespace kavrin {

std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

MapFrameSkin Skin() {
  MapFrameSkin s;
  s.frame = {0, 0, 400, 260};
  s.map = {6, 24, 394, 254};
  s.top = {0, 0, 400, 24};
  s.bottom = {0, 254, 400, 260};
  s.left = {0, 24, 6, 254};
  s.right = {394, 24, 400, 254};
  s.close = {378, 4, 394, 20};
  return s;
}

TEST(MapFrameLayout, PiecesFollowTheClientSize) {
  const MapFrameLayout l = LayoutMapFrameRects(Skin(), 600, 390, 6, Point{6, 24});
  EXPECT_EQ(l.bottom, (Rect{0, 384, 600, 390}));
  EXPECT_EQ(l.left, (Rect{0, 0, 6, 390}));
  EXPECT_EQ(l.right, (Rect{594, 0, 600, 390}));
  EXPECT_EQ(l.top, (Rect{0, 0, 600, 24}));
  EXPECT_EQ(l.close, (Rect{578, 4, 594, 20}));  // as far from the right end as in the skin
  EXPECT_EQ(l.map, (Rect{6, 24, 594, 384}));

  // At the skin's own size everything is where the skin put it.
  const MapFrameLayout same = LayoutMapFrameRects(Skin(), 400, 260, 6, Point{6, 24});
  EXPECT_EQ(same.close, Skin().close);
  EXPECT_EQ(same.map, Skin().map);
  EXPECT_EQ(same.right, (Rect{394, 0, 400, 260}));

  // The bottom bar keeps the height it has; the map page keeps its place.
  const MapFrameLayout moved = LayoutMapFrameRects(Skin(), 400, 260, 10, Point{30, 40});
  EXPECT_EQ(moved.bottom, (Rect{0, 250, 400, 260}));
  EXPECT_EQ(moved.map, (Rect{30, 40, 418, 270}));

  // Smaller than the borders: nothing gets a negative size.
  const MapFrameLayout tiny = LayoutMapFrameRects(Skin(), 8, 20, 6, Point{6, 24});
  EXPECT_EQ(tiny.map, (Rect{6, 24, 6, 24}));
  EXPECT_EQ(tiny.right, (Rect{2, 0, 8, 20}));

  // No skin: the map page takes the whole client.
  const MapFrameLayout none = LayoutMapFrameRects(MapFrameSkin{}, 300, 200, 0, Point{0, 0});
  EXPECT_EQ(none.map, (Rect{0, 0, 300, 200}));
  EXPECT_TRUE(none.top.empty());
}

TEST(MapFrameRubberBand, DraggedEdgesFollowTheCursor) {
  const Rect w{500, 300, 1100, 600};
  struct Case {
    int hit;
    Point cursor;
    Rect band;
  } cases[] = {
      {HIT_LEFT, {450, 0}, {450, 300, 1100, 600}},
      {HIT_RIGHT, {1200, 999}, {500, 300, 1200, 600}},
      {HIT_TOP, {0, 250}, {500, 250, 1100, 600}},
      {HIT_BOTTOM, {0, 700}, {500, 300, 1100, 700}},
      {HIT_TOP_LEFT, {480, 290}, {480, 290, 1100, 600}},
      {HIT_TOP_RIGHT, {1110, 290}, {500, 290, 1110, 600}},
      {HIT_BOTTOM_LEFT, {480, 610}, {480, 300, 1100, 610}},
      {HIT_BOTTOM_RIGHT, {1150, 610}, {500, 300, 1150, 610}},
      // Crossed edges: right and bottom are pulled back to left and top.
      {HIT_RIGHT, {100, 0}, {500, 300, 500, 600}},
      {HIT_LEFT, {1300, 0}, {1300, 300, 1300, 600}},
      {HIT_BOTTOM, {0, 200}, {500, 300, 1100, 300}},
      // Codes that name no edge give no outline.
      {HIT_MOVE, {700, 400}, {}},
      {HIT_CENTRE, {700, 400}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RubberBandRect(w, c.hit, c.cursor), c.band) << "hit " << c.hit;
}

TEST(MapFrameResize, WhichSideDrivesTheAspectRatio) {
  struct Case {
    int dw, dh;
    AspectDriver driver;
  } cases[] = {
      {0, 0, AspectDriver::kNone},     {5, 0, AspectDriver::kWidth},
      {-5, 0, AspectDriver::kWidth},   {0, -5, AspectDriver::kHeight},
      {0, 7, AspectDriver::kHeight},   {10, 5, AspectDriver::kWidth},
      {5, 10, AspectDriver::kHeight},  {5, 5, AspectDriver::kHeight},
      {-10, -5, AspectDriver::kWidth}, {-5, -10, AspectDriver::kHeight},
      {10, -20, AspectDriver::kWidth}, {-20, 10, AspectDriver::kHeight},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseAspectDriver(c.dw, c.dh), c.driver) << c.dw << ", " << c.dh;
}

// A frame twice as wide as high, the skin (and minimum) 400 x 200, shown at 600 x 300.
TEST(MapFrameResize, ReleasedOutlineKeepsRatioAndMinimumAndTheUndraggedEdges) {
  const Rect skin{0, 0, 400, 200};
  const Rect w{500, 300, 1100, 600};
  struct Case {
    const char* what;
    int hit;
    Point cursor;
    Rect result;
  } cases[] = {
      {"right border narrower than the skin: skin size, left and top unchanged",
       HIT_RIGHT,
       {800, 0},
       {500, 300, 900, 500}},
      {"left border inwards past the minimum: right edge unchanged",
       HIT_LEFT,
       {900, 0},
       {700, 300, 1100, 500}},
      {"corner dragged by (+50, +10): width drives",
       HIT_BOTTOM_RIGHT,
       {1150, 610},
       {500, 300, 1150, 625}},
      {"bottom edge down: height drives, the right edge follows",
       HIT_BOTTOM,
       {0, 640},
       {500, 300, 1180, 640}},
      {"top edge up: the right edge follows, the bottom stays",
       HIT_TOP,
       {0, 260},
       {500, 260, 1180, 600}},
      {"top-left corner out: width drives, the bottom-right corner stays",
       HIT_TOP_LEFT,
       {450, 290},
       {450, 275, 1100, 600}},
      {"top-right corner out: width drives, the bottom stays",
       HIT_TOP_RIGHT,
       {1160, 280},
       {500, 270, 1160, 600}},
      {"bottom-left corner in: height drives, the right edge stays",
       HIT_BOTTOM_LEFT,
       {510, 560},
       {580, 300, 1100, 560}},
      {"top edge down past the minimum: left and bottom stay",
       HIT_TOP,
       {0, 500},
       {500, 400, 900, 600}},
      {"left border outwards: width drives, the bottom follows",
       HIT_LEFT,
       {300, 0},
       {300, 300, 1100, 700}},
  };
  for (const Case& c : cases) {
    const Rect band = RubberBandRect(w, c.hit, c.cursor);
    EXPECT_EQ(MapFrameResizeResult(band, w, skin, c.hit), c.result) << c.what;
  }
}

TEST(MapFrameResize, RatioIsExactAndAnEmptySkinLeavesTheOutline) {
  // 1.6 : 1 has no exact float; 640 wide must still give 400 high.
  const Rect skin{0, 0, 480, 300};
  const Rect w{0, 0, 960, 600};
  EXPECT_EQ(MapFrameResizeResult(RubberBandRect(w, HIT_RIGHT, {640, 0}), w, skin, HIT_RIGHT),
            (Rect{0, 0, 640, 400}));
  // A skin without the frame component has no ratio and no minimum.
  const Rect band{10, 20, 110, 70};
  EXPECT_EQ(MapFrameResizeResult(band, w, Rect{}, HIT_BOTTOM_RIGHT), band);
  // An outline of the size before the drag is taken as it is.
  EXPECT_EQ(KeepAspect(Rect{5, 5, 965, 605}, w, 400, 200, HIT_RIGHT), (Rect{5, 5, 965, 605}));
}

TEST(MapFrameKeys, KeysOfTheFrame) {
  struct Case {
    bool up;
    int vk;
    bool alt;
    MapFrameKeyAction action;
  } cases[] = {
      {false, VK_F4_, true, MapFrameKeyAction::kCloseMainWindow},
      {false, VK_F4_, false, MapFrameKeyAction::kPass},
      {false, VK_ESCAPE_, false, MapFrameKeyAction::kConsume},
      {false, VK_RETURN_, false, MapFrameKeyAction::kConsume},
      {false, VK_CANCEL_, false, MapFrameKeyAction::kConsume},
      {false, VK_SPACE_, false, MapFrameKeyAction::kConsume},
      {true, VK_SPACE_, false, MapFrameKeyAction::kTogglePlay},
      {true, VK_SPACE_, true, MapFrameKeyAction::kTogglePlay},
      {true, VK_ESCAPE_, false, MapFrameKeyAction::kPass},
      {true, VK_F4_, true, MapFrameKeyAction::kPass},
      {false, 'A', false, MapFrameKeyAction::kPass},
      {true, 'A', false, MapFrameKeyAction::kPass},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FilterMapFrameKey(c.up, c.vk, c.alt), c.action)
        << (c.up ? "up " : "down ") << c.vk << (c.alt ? " alt" : "");
}

}  // namespace
}  // namespace kavrin
