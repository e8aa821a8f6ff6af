// Where each layout puts the two cameras.
#include "export/export_geometry.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

// One row of the table: the front size (fw, fh) and the rear size (rw, rh) go in, and the picture
// size and the two boxes are what must come out. A camera the layout leaves out has the empty box
// {}.
struct GeometryCase {
  const char* name;
  ExportLayout layout;
  int fw, fh, rw, rh;
  int width, height;
  PictureBox front, rear;
};

class Geometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(Geometry, PlacesBothCameras) {
  const GeometryCase& c = GetParam();
  const ExportGeometry g = ComputeExportGeometry(c.layout, c.fw, c.fh, c.rw, c.rh);
  EXPECT_EQ(g.width, c.width);
  EXPECT_EQ(g.height, c.height);
  EXPECT_EQ(g.front.x, c.front.x);
  EXPECT_EQ(g.front.y, c.front.y);
  EXPECT_EQ(g.front.width, c.front.width);
  EXPECT_EQ(g.front.height, c.front.height);
  EXPECT_EQ(g.rear.x, c.rear.x);
  EXPECT_EQ(g.rear.y, c.rear.y);
  EXPECT_EQ(g.rear.width, c.rear.width);
  EXPECT_EQ(g.rear.height, c.rear.height);
  // Every place and size is even, as 4:2:0 pictures need, and inside the picture.
  for (const PictureBox& b : {g.front, g.rear}) {
    // A camera that is not shown has no place to check.
    if (b.empty()) continue;
    // % binds tighter than |, so the four remainders are combined and one odd value is enough to
    // fail.
    EXPECT_EQ(b.x % 2 | b.y % 2 | b.width % 2 | b.height % 2, 0);
    EXPECT_LE(b.x + b.width, g.width);
    EXPECT_LE(b.y + b.height, g.height);
  }
}

// Sizes are cut down to even numbers. For OddSizes the front becomes 320x240, the rear at height
// 240 would be 321 * 240 / 241 = 319.7 wide and becomes 318, and the whole is 320 + 318 = 638. For
// TallRearInPicture the margin 300 / 40 = 7.5 becomes 6, so x is 300 - 100 - 6 = 194; the height
// is cut from 400 to 100 with the width left at 100, so this box does not keep the rear's shape.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Geometry,
    ::testing::Values(
        GeometryCase{
            "Front", LAYOUT_FRONT, 1920, 1080, 1280, 720, 1920, 1080, {0, 0, 1920, 1080}, {}},
        GeometryCase{"Rear", LAYOUT_REAR, 1920, 1080, 1280, 720, 1280, 720, {}, {0, 0, 1280, 720}},
        // The rear is scaled to the front's height and keeps its shape.
        GeometryCase{"SideBySide",
                     LAYOUT_SIDE_BY_SIDE,
                     1920,
                     1080,
                     1280,
                     720,
                     3840,
                     1080,
                     {0, 0, 1920, 1080},
                     {1920, 0, 1920, 1080}},
        GeometryCase{"SideBySideNarrowRear",
                     LAYOUT_SIDE_BY_SIDE,
                     1920,
                     1080,
                     640,
                     480,
                     3360,
                     1080,
                     {0, 0, 1920, 1080},
                     {1920, 0, 1440, 1080}},
        // A third of the width at the top right, a 40th of the width from the edges.
        GeometryCase{"PictureInPicture",
                     LAYOUT_PICTURE_IN_PICTURE,
                     1920,
                     1080,
                     1280,
                     720,
                     1920,
                     1080,
                     {0, 0, 1920, 1080},
                     {1232, 48, 640, 360}},
        GeometryCase{"OddSizes",
                     LAYOUT_SIDE_BY_SIDE,
                     321,
                     241,
                     321,
                     241,
                     638,
                     240,
                     {0, 0, 320, 240},
                     {320, 0, 318, 240}},
        // A very tall rear would cover the figures: it stops at half the height.
        GeometryCase{"TallRearInPicture",
                     LAYOUT_PICTURE_IN_PICTURE,
                     300,
                     200,
                     100,
                     400,
                     300,
                     200,
                     {0, 0, 300, 200},
                     {194, 6, 100, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

// A rear size of 0 by 0 stands for a clip without a rear camera, and a returned width of 0 is how
// the function reports failure.
TEST(Geometry, LayoutsThatNeedTheRearFailWithoutOne) {
  for (ExportLayout l : {LAYOUT_REAR, LAYOUT_SIDE_BY_SIDE, LAYOUT_PICTURE_IN_PICTURE})
    EXPECT_EQ(ComputeExportGeometry(l, 640, 480, 0, 0).width, 0) << l;
  EXPECT_EQ(ComputeExportGeometry(LAYOUT_FRONT, 640, 480, 0, 0).width, 640);
  // The second argument picks the camera: 0 is the front, 1 the rear.
  EXPECT_TRUE(LayoutShows(LAYOUT_PICTURE_IN_PICTURE, 0));
  EXPECT_TRUE(LayoutShows(LAYOUT_PICTURE_IN_PICTURE, 1));
  EXPECT_FALSE(LayoutShows(LAYOUT_FRONT, 1));
  EXPECT_FALSE(LayoutShows(LAYOUT_REAR, 0));
}

}  // namespace
}  // namespace kavrin
