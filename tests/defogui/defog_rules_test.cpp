#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "defog/defog_view_rules.h"
#include "shell/snapshot_names.h"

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
      // A four-letter extension still loses four characters and keeps three.
      {"/x/pic.jpeg", "/x/pic.-CH1.peg", "/x/pic.-CH2.peg", "peg"},
      {"/x/ä.bmp", "/x/ä-CH1.bmp", "/x/ä-CH2.bmp", "bmp"},
      {"ab", "-CH1.ab", "-CH2.ab", "ab"},
  };
  for (const Case& c : cases) {
    const SnapshotNames n = SnapshotFileNames(c.chosen);
    EXPECT_EQ(n.front, c.front) << c.chosen;
    EXPECT_EQ(n.rear, c.rear) << c.chosen;
    EXPECT_EQ(n.extension, c.extension) << c.chosen;
  }
}

TEST(SnapshotNames, LongNamesAreCutTo250CharactersBeforeTheSuffix) {
  const std::string dir = "/d/";
  const std::string long_name = dir + std::string(300, 'n') + ".png";
  SnapshotNames n = SnapshotFileNames(long_name);
  EXPECT_EQ(n.front, long_name.substr(0, 250) + "-CH1.png");  // the real extension is kept
  EXPECT_EQ(n.rear, long_name.substr(0, 250) + "-CH2.png");
  // Counted in characters, not bytes: 254 two-byte letters plus ".png".
  std::string wide = "/";
  for (int i = 0; i < 260; ++i) wide += "ö";
  wide += ".bmp";
  n = SnapshotFileNames(wide);
  EXPECT_EQ(n.front, wide.substr(0, 1 + 249 * 2) + "-CH1.bmp");
  // Exactly 254 characters: nothing but the extension goes.
  const std::string at_limit = "/" + std::string(249, 'k') + ".jpg";
  ASSERT_EQ(at_limit.size(), 254u);
  EXPECT_EQ(SnapshotFileNames(at_limit).front, at_limit.substr(0, 250) + "-CH1.jpg");
}

TEST(SnapshotNames, FormatsAndDefaultExtension) {
  EXPECT_EQ(SnapshotFormatForExtension("jpg"), SnapshotFormat::Jpeg);
  EXPECT_EQ(SnapshotFormatForExtension("JPG"), SnapshotFormat::Jpeg);
  EXPECT_EQ(SnapshotFormatForExtension("Bmp"), SnapshotFormat::Bmp);
  EXPECT_EQ(SnapshotFormatForExtension("png"), SnapshotFormat::Png);
  for (const char* other : {"peg", "gif", "tif", "", "jp"})
    EXPECT_EQ(SnapshotFormatForExtension(other), SnapshotFormat::None) << other;
  EXPECT_EQ(WithDefaultExtension("/a/shot", 0), "/a/shot.jpg");
  EXPECT_EQ(WithDefaultExtension("/a/shot", 2), "/a/shot.png");
  EXPECT_EQ(WithDefaultExtension("/a/shot", 7), "/a/shot.jpg");
  EXPECT_EQ(WithDefaultExtension("/a.b/shot.bmp", 0), "/a.b/shot.bmp");
  EXPECT_EQ(WithDefaultExtension("/a.b/shot", 1), "/a.b/shot.bmp");
}
