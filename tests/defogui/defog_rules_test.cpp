#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "defog/defog_view_rules.h"
#include "snapshot/snapshot_names.h"

using namespace kavrin;

TEST(DefogPaneRules, FitFillsTheWidthAndCentresVertically) {
  PaneView v = FitView(375, 250, 640, 360);
  EXPECT_DOUBLE_EQ(v.zoom, 375.0 / 640);
  EXPECT_EQ(v.offset, (PanePoint{0, 19}));  // (250 - 210.9375) / 2 truncated
  // A picture taller than the pane at fit: negative offset, truncated towards zero.
  v = FitView(200, 100, 100, 100);
  EXPECT_EQ(v.offset, (PanePoint{0, -50}));
  v = FitView(100, 10, 300, 301);  // (10 - 100.333) / 2 = -45.17
  EXPECT_EQ(v.offset.y, -45);
}

TEST(DefogPaneRules, ZoomOutStepsOnceBelowTheFitThenFits) {
  const double fit = 0.5;
  double next = 0;
  EXPECT_FALSE(ZoomOutStep(fit, fit, &next));  // at the fit value: fit again
  // Zoom in twice, then zoom out until the rule asks for the fit: two steps back to about the fit
  // value and at most one more below it.
  for (double f : {0.5, 375.0 / 640, 0.3, 1.0}) {
    double zoom = f + kZoomStep + kZoomStep;
    std::vector<double> steps;
    while (ZoomOutStep(zoom, f, &next) && steps.size() < 10) steps.push_back(zoom = next);
    ASSERT_GE(steps.size(), 1u) << f;
    ASSERT_LE(steps.size(), 3u) << f;
    EXPECT_NEAR(steps[0], f + kZoomStep, 1e-9) << f;
    EXPECT_GT(steps.back(), f - kZoomStep) << f;
  }
  // Just above the fit value: one step lands below it, and the next zoom out fits.
  ASSERT_TRUE(ZoomOutStep(0.55, 0.5, &next));
  EXPECT_NEAR(next, 0.45, 1e-12);
  EXPECT_FALSE(ZoomOutStep(next, 0.5, &next));
  // A step that would land exactly on the fit value fits instead.
  EXPECT_FALSE(ZoomOutStep(0.75, 0.75 - kZoomStep, &next));
}

TEST(DefogPaneRules, StrictlyInsideExcludesTheEdges) {
  const PaneRect r{10, 20, 100, 50};
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{11, 21, true},  {10, 30, false}, {109, 69, true}, {110, 30, false},
               {50, 20, false}, {50, 70, false}, {0, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(StrictlyInside(r, c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST(DefogPaneRules, DrawPlanCoversTheVisiblePartOnly) {
  // Fit: the whole picture over the whole width.
  PaneDrawPlan p = PlanPaneDraw(640, 360, 0.5, {0, 35}, 320, 250);
  EXPECT_EQ(p.source, (PaneRect{0, 0, 640, 360}));
  EXPECT_EQ(p.dest, (PaneRect{0, 35, 320, 180}));
  // Zoomed 2x and panned left by 100: source starts 50 pixels in, as wide as the pane / 2.
  p = PlanPaneDraw(400, 300, 2.0, {-100, 0}, 300, 200);
  EXPECT_EQ(p.source, (PaneRect{50, 0, 150, 100}));
  EXPECT_EQ(p.dest, (PaneRect{0, 0, 300, 200}));
  // A fractional start is widened to the whole pixel, drawn from just outside the pane.
  p = PlanPaneDraw(400, 300, 2.0, {-101, 0}, 300, 200);
  EXPECT_EQ(p.source.x, 50);
  EXPECT_EQ(p.dest.x, -1);
  EXPECT_GE(p.dest.x + p.dest.width, 300);
  // Panned out of sight, or a zoom that leaves no pixel: nothing to draw.
  EXPECT_TRUE(PlanPaneDraw(400, 300, 1.0, {300, 0}, 300, 200).dest.empty());
  EXPECT_TRUE(PlanPaneDraw(400, 300, 1.0, {0, -300}, 300, 200).dest.empty());
  EXPECT_TRUE(PlanPaneDraw(400, 300, 0.001, {0, 0}, 300, 200).dest.empty());
  EXPECT_TRUE(PlanPaneDraw(0, 0, 1.0, {0, 0}, 300, 200).dest.empty());
}

TEST(SnapshotNames, FrontAndRearNamesFromTheChosenName) {
  struct Case {
    std::string chosen, front, rear, extension;
  } cases[] = {
      {"/tmp/a.png", "/tmp/a-CH1.png", "/tmp/a-CH2.png", "png"},
      {"/home/u/snap.JPG", "/home/u/snap-CH1.JPG", "/home/u/snap-CH2.JPG", "JPG"},
      // The extension is what follows the last dot, of any length.
      {"/x/pic.jpeg", "/x/pic-CH1.jpeg", "/x/pic-CH2.jpeg", "jpeg"},
      {"/x/ä.bmp", "/x/ä-CH1.bmp", "/x/ä-CH2.bmp", "bmp"},
      {"/x.y/pic.v2.png", "/x.y/pic.v2-CH1.png", "/x.y/pic.v2-CH2.png", "png"},
      {"/x.y/pic", "/x.y/pic-CH1.", "/x.y/pic-CH2.", ""},
      {"/x/.png", "/x/.png-CH1.", "/x/.png-CH2.", ""},
  };
  for (const Case& c : cases) {
    const SnapshotNames n = SnapshotFileNames(c.chosen);
    EXPECT_EQ(n.front, c.front) << c.chosen;
    EXPECT_EQ(n.rear, c.rear) << c.chosen;
    EXPECT_EQ(n.extension, c.extension) << c.chosen;
    EXPECT_FALSE(n.too_long) << c.chosen;
  }
}

TEST(SnapshotNames, LongNamesAreKeptWholeAndMarkedWhenTooLong) {
  // A long folder path is no reason to cut anything: the files stay in the chosen folder.
  const std::string folder = "/d/" + std::string(300, 'f') + "/";
  SnapshotNames n = SnapshotFileNames(folder + "shot.png");
  EXPECT_EQ(n.front, folder + "shot-CH1.png");
  EXPECT_FALSE(n.too_long);
  // The file name itself may hold 255 bytes, "-CH1." included.
  const struct {
    std::size_t stem;
    bool too_long;
  } names[] = {{247, false}, {248, true}, {300, true}};
  for (const auto& c : names) {
    n = SnapshotFileNames("/d/" + std::string(c.stem, 'n') + ".png");
    EXPECT_EQ(n.too_long, c.too_long) << c.stem;
    EXPECT_EQ(n.front, "/d/" + std::string(c.stem, 'n') + "-CH1.png") << c.stem;
  }
  // Counted in bytes, as the file system counts: 123 two-byte letters fit, 124 do not.
  std::string wide;
  for (int i = 0; i < 123; ++i) wide += "ö";
  EXPECT_FALSE(SnapshotFileNames("/" + wide + ".png").too_long);
  EXPECT_TRUE(SnapshotFileNames("/" + wide + "ö.png").too_long);
  // And the whole path 4095.
  EXPECT_TRUE(
      SnapshotFileNames("/" + std::string(4100, 'p').replace(100, 1, "/") + "/a.png").too_long);
}

TEST(SnapshotNames, InitialNameFromTheClipAndThePosition) {
  EXPECT_EQ(SnapshotInitialName("/card/NORMAL/2024_0517_174210_NOR_0001.AVI", 754.6),
            "2024_0517_174210_NOR_0001_12m34s.jpg");
  EXPECT_EQ(SnapshotInitialName("clip.avi", 0), "clip_00m00s.jpg");
  EXPECT_EQ(SnapshotInitialName("", 12), "snapshot.jpg");
  const SnapshotNames n = SnapshotFileNames("/p/" + SnapshotInitialName("/c/a.AVI", 61));
  EXPECT_EQ(n.front, "/p/a_01m01s-CH1.jpg");
}

TEST(SnapshotNames, FormatsAndDefaultExtension) {
  EXPECT_EQ(SnapshotFormatForExtension("jpg"), SnapshotFormat::Jpeg);
  EXPECT_EQ(SnapshotFormatForExtension("JPG"), SnapshotFormat::Jpeg);
  EXPECT_EQ(SnapshotFormatForExtension("Bmp"), SnapshotFormat::Bmp);
  EXPECT_EQ(SnapshotFormatForExtension("png"), SnapshotFormat::Png);
  EXPECT_EQ(SnapshotFormatForExtension("jpeg"), SnapshotFormat::Jpeg);
  EXPECT_EQ(SnapshotFormatForExtension("JPEG"), SnapshotFormat::Jpeg);
  for (const char* other : {"peg", "gif", "tif", "", "jp"})
    EXPECT_EQ(SnapshotFormatForExtension(other), SnapshotFormat::None) << other;
  // A typed image extension names the format; anything else gets the filter's.
  EXPECT_EQ(WithDefaultExtension("/a/x.jpg", 2), "/a/x.jpg");
  EXPECT_EQ(WithDefaultExtension("/a/x.jpeg", 1), "/a/x.jpeg");
  EXPECT_EQ(WithDefaultExtension("/a/x.gif", 2), "/a/x.gif.png");
  EXPECT_EQ(WithDefaultExtension("/a/shot", 0), "/a/shot.jpg");
  EXPECT_EQ(WithDefaultExtension("/a/shot", 2), "/a/shot.png");
  EXPECT_EQ(WithDefaultExtension("/a/shot", 7), "/a/shot.jpg");
  EXPECT_EQ(WithDefaultExtension("/a.b/shot.bmp", 0), "/a.b/shot.bmp");
  EXPECT_EQ(WithDefaultExtension("/a.b/shot", 1), "/a.b/shot.bmp");
}
