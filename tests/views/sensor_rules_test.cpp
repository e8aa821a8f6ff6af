// The line graph's data and drawing rules and the sensor window's sample mapping and keys,
// without a display.
#include "views/sensor_rules.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "views/map_keys.h"
#include "views/push_graph_data.h"

namespace kavrin {
namespace {

TEST(PushGraphLines, LookupFindsTheLastLineOfAnIdAndRemovalTakesThemAll) {
  PushGraphData g;
  ASSERT_TRUE(g.AddLine(7, RGB(1, 0, 0)));
  ASSERT_TRUE(g.AddLine(3, RGB(2, 0, 0)));
  ASSERT_TRUE(g.AddLine(7, RGB(3, 0, 0)));
  ASSERT_NE(g.FindLine(7), nullptr);
  EXPECT_EQ(g.FindLine(7)->colour, RGB(3, 0, 0));
  EXPECT_EQ(g.FindLine(7)->style, PUSHGRAPH_POLYLINE);
  EXPECT_EQ(g.FindLine(9), nullptr);
  g.RemoveLine(7);
  ASSERT_EQ(g.lines().size(), 1u);
  EXPECT_EQ(g.lines()[0]->id, 3u);
  EXPECT_EQ(g.FindLine(7), nullptr);
  g.RemoveLine(42);  // no such line: nothing changes
  EXPECT_EQ(g.lines().size(), 1u);
}

// Brings the lines to the length of the longest and returns that length. A short line repeats its
// last value and an empty one is filled with the graph's minimum, so {9} becomes four nines beside
// a line of four.
TEST(PushGraphLines, EqualizingFillsShortLinesWithTheirLastValueAndEmptyOnesWithTheMinimum) {
  PushGraphData g;
  EXPECT_EQ(g.EqualizeLines(), 0);  // no lines
  g.minimum = 10;
  g.AddLine(0, 0);
  g.AddLine(1, 0);
  g.AddLine(2, 0);
  // With no sample anywhere the longest length is 0, so there is nothing to fill up to, not even
  // with the minimum.
  EXPECT_EQ(g.EqualizeLines(), 0);  // only empty lines stay empty
  EXPECT_TRUE(g.FindLine(0)->values.empty());

  g.FindLine(0)->values = {5, 6, 7, 8};
  g.FindLine(1)->values = {9};
  EXPECT_EQ(g.EqualizeLines(), 4);
  EXPECT_EQ(g.FindLine(0)->values, (std::vector<std::int32_t>{5, 6, 7, 8}));
  EXPECT_EQ(g.FindLine(1)->values, (std::vector<std::int32_t>{9, 9, 9, 9}));
  EXPECT_EQ(g.FindLine(2)->values, (std::vector<std::int32_t>{10, 10, 10, 10}));
}

// The result is the clamped value + bias - minimum: 150 gives 150 + 5 - 100 = 55, and 99 is first
// raised to 100 and gives 5.
TEST(PushGraphLines, GraphUnitsAreClampedThenShiftedByBiasMinusMinimum) {
  PushGraphData g;
  g.minimum = 100;
  g.maximum = 200;
  g.bias = 5;
  struct Case {
    // Wider than the result so that values beyond 32 bits reach the clamp whole; cut down first, 1
    // << 40 would become 0.
    std::int64_t in;
    std::int32_t out;
  } cases[] = {{150, 55}, {100, 5}, {200, 105}, {99, 5}, {1LL << 40, 105}, {-(1LL << 40), 5}};
  for (const Case& c : cases) EXPECT_EQ(g.ToGraphUnits(c.in), c.out) << c.in;
}

// The first sample lies on the left edge and the last on the right, with the others spread evenly
// between. The y axis points down, so larger values give a smaller y.
TEST(PushGraphDrawing, ValuesMapFromTheBottomToTheTopOfThePlot) {
  const Rect plot{10, 20, 110, 120};  // 100 × 100
  const int range = 4000000;
  auto pts = PolylinePoints({4000000, 0, 2000000}, plot, range);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[0], (GraphPoint{10, 20}));   // maximum at the top
  EXPECT_EQ(pts[1], (GraphPoint{60, 120}));  // minimum at the bottom
  EXPECT_EQ(pts[2], (GraphPoint{110, 70}));  // the last sample at the right edge
  // bottom − H × v / R truncates; H × v needs more than 32 bits here.
  auto fine = PolylinePoints({2999999, 2999999}, Rect{0, 0, 10, 1000}, range);
  ASSERT_EQ(fine.size(), 2u);
  // 1000 × 2999999 / 4000000 is 749.99975, which is cut to 749 and not rounded up to 750.
  EXPECT_EQ(fine[0].y, 1000 - 749);
}

// Long recordings have many samples per pixel: here 10000 samples on 100 columns give 101 points,
// not 10000.
TEST(PushGraphDrawing, OneVertexPerPixelColumnFromTheFirstSampleInIt) {
  const Rect plot{0, 0, 100, 50};
  std::vector<std::int32_t> values(10000);
  // The values run from 0 to 100 and start again, so neighbouring samples differ and taking the
  // wrong one would change y.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::int32_t>(i % 101);
  auto pts = PolylinePoints(values, plot, 100);
  ASSERT_EQ(pts.size(), 101u);  // the start and one per column 1 … 100
  for (std::size_t k = 1; k < pts.size(); ++k) {
    EXPECT_EQ(pts[k].x, static_cast<int>(k));
    // Column x begins at the first j with trunc(100 j / 9999) = x.
    const int j = static_cast<int>(std::ceil(pts[k].x * 9999.0 / 100.0));
    // For column 1, j is ceil(99.99) = 100, whose value is 100, so y is 50 - 50 = 0.
    EXPECT_EQ(pts[k].y, 50 - 50 * values[j] / 100) << "column " << pts[k].x;
  }
}

// One sample has no step to the next, a range of zero would be a divisor, and equal left and right
// edges leave no column. Each case gives an empty list.
TEST(PushGraphDrawing, NothingIsDrawnWithoutTwoSamplesARangeOrAWidth) {
  EXPECT_TRUE(PolylinePoints({}, Rect{0, 0, 10, 10}, 100).empty());
  EXPECT_TRUE(PolylinePoints({50}, Rect{0, 0, 10, 10}, 100).empty());
  EXPECT_TRUE(PolylinePoints({1, 2}, Rect{0, 0, 10, 10}, 0).empty());
  EXPECT_TRUE(PolylinePoints({1, 2}, Rect{0, 0, 10, 10}, -5).empty());
  EXPECT_TRUE(PolylinePoints({1, 2, 3}, Rect{5, 0, 5, 10}, 100).empty());
}

// 33 percent of a plot 100 wide that starts at 20 is x = 53. Values below 0 or above 100 stop at
// the edges.
TEST(PushGraphDrawing, CursorRunsFromTheLeftToTheRightPlotEdge) {
  const Rect plot{20, 0, 120, 10};
  struct Case {
    int percent, x;
  } cases[] = {{0, 20}, {100, 120}, {50, 70}, {33, 53}, {-4, 20}, {250, 120}};
  for (const Case& c : cases) EXPECT_EQ(CursorX(plot, c.percent), c.x) << c.percent;
}

// The left and top edges belong to the plot, the right and bottom ones do not. At x = 544 the
// offset is 514, and 514 × 10000 / 515 is cut to 9980, so a click never reaches 10000.
TEST(PushGraphDrawing, ClickPositionIsInTenThousandthsOfThePlotWidth) {
  const Rect plot{30, 10, 545, 110};  // 515 wide
  struct Case {
    int x, y;
    std::optional<std::int32_t> pos;
  } cases[] = {
      {30, 50, 0},
      {544, 50, 9980},
      {287, 10, 4990},
      {545, 50, std::nullopt},
      {29, 50, std::nullopt},
      {100, 9, std::nullopt},
      {100, 110, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(SeekPosition(plot, c.x, c.y), c.pos) << c.x << "," << c.y;
  EXPECT_EQ(SeekPosition(Rect{0, 0, 10000, 5}, 9999, 0), 9999);  // just below 10000
  EXPECT_EQ(SeekPosition(Rect{}, 0, 0), std::nullopt);           // no plot, no division
}

TEST(PushGraphDrawing, CursorValuesHaveTwoDecimalsAndAPointInEveryLocale) {
  setenv("LOCPATH", KAVRIN_TEST_LOCALES, 1);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.2f", 0.5);
  ASSERT_STREQ(probe, "0,50");  // the locale really writes a decimal comma
  struct Case {
    float v;
    const char* text;
  } cases[] = {{0.0f, "0.00"},   {1.0f, "1.00"},     {-0.5f, "-0.50"}, {0.125f, "0.12"},
               {0.375f, "0.38"}, {-1.999f, "-2.00"}, {2.5f, "2.50"}};
  for (const Case& c : cases) EXPECT_EQ(FormatCursorValue(c.v), c.text) << c.v;
  // The locale is shared by the process, so later tests need the plain one back.
  std::setlocale(LC_ALL, "C");
}

TEST(PushGraphDrawing, LabelsAndGrid) {
  // Top text 30 wide, bottom 20 wide and 10 high, in a client area 110 high.
  const LabelLayout l = LayoutLabels(30, 20, 10, 110);
  EXPECT_EQ(l.x, 36 / 2 - 15);
  // Index 0 is the top label and 1 the bottom one, which ends 2 pixels above the lower edge: 110 -
  // 10 - 2 = 98. The middle three are numbered from below, 25 pixels apart.
  EXPECT_EQ(l.y[0], 2);
  EXPECT_EQ(l.y[1], 98);
  EXPECT_EQ(l.y[4], 23);  // third middle label at the top of the three
  EXPECT_EQ(l.y[3], 48);
  EXPECT_EQ(l.y[2], 73);
  EXPECT_EQ(l.separator_x, 42);

  const GridLines g = GridLinesIn(Rect{42, 0, 100, 40}, 3, 15);
  // Rows climb from just above the bottom, 39, in steps of 15; the next, -6, would lie outside.
  // Columns start at 42 + 3 = 45 and stop at 90, because 105 is past the right edge.
  EXPECT_EQ(g.rows, (std::vector<int>{39, 24, 9}));
  EXPECT_EQ(g.columns, (std::vector<int>{45, 60, 75, 90}));
  EXPECT_TRUE(GridLinesIn(Rect{0, 0, 100, 40}, 0, 0).rows.empty());  // a zero step never ends
  EXPECT_TRUE(GridLinesIn(Rect{0, 0, 100, 40}, 0, -3).columns.empty());
}

// One g is 1000000 units and zero g lies at 2000000, so 0.5 g gives 2500000. Readings beyond 2 g
// either way, infinities included, stop at the ends of the range, and NaN is drawn as zero g.
TEST(SensorMapping, AccelerationInGBecomesGraphUnitsAroundTheMiddle) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float g;
    std::int32_t units;
  } cases[] = {
      {0.0f, 2000000},
      {0.5f, 2500000},
      {-0.5f, 1500000},
      {2.0f, 4000000},
      {-2.0f, 0},
      {2.5f, 4000000},
      {-3.0f, 0},
      {1e30f, 4000000},
      {-1e30f, 0},
      {inf, 4000000},
      {-inf, 0},
      {0.0000015f, 2000001},
      {-0.0000015f, 1999999},
      {std::nanf(""), 2000000},
  };
  // The tiny values give 1.5 units, cut towards zero on both sides of the middle: 2000001 and
  // 1999999.
  for (const Case& c : cases)
    EXPECT_EQ(SensorAxisValue(c.g, kSensorGraphMinimum, kSensorGraphMaximum, kSensorGraphBias),
              c.units)
        << c.g;
  // The clamp uses the graph's range, the shift its bias and minimum.
  EXPECT_EQ(SensorAxisValue(0.5f, 1000000, 2200000, 7), 1200007);
  // 0.5 g is 2500000 before the clamp. Here it is within the range and only the minimum is taken
  // off; above, it is cut to 2200000, then 1000000 is taken off and 7 added.
  EXPECT_EQ(SensorAxisValue(0.5f, 1000000, 3000000, 0), 1500000);
}

// Pressing Space is swallowed and only its release toggles play, so a held key that repeats does
// not switch back and forth. Alt+F4 acts on the press, and its release passes through.
TEST(SensorKeys, DownKeysAreSwallowedAndSpaceReleasedTogglesPlay) {
  struct Case {
    bool up;
    int key;
    bool alt;
    SensorKeyAction action;
  } cases[] = {
      {false, VK_F4_, true, SensorKeyAction::kCloseMainWindow},
      {false, VK_F4_, false, SensorKeyAction::kPass},
      {false, VK_ESCAPE_, false, SensorKeyAction::kConsume},
      {false, VK_RETURN_, false, SensorKeyAction::kConsume},
      {false, VK_SPACE_, false, SensorKeyAction::kConsume},
      {false, VK_CANCEL_, false, SensorKeyAction::kConsume},
      {false, 'A', false, SensorKeyAction::kPass},
      {true, VK_SPACE_, false, SensorKeyAction::kTogglePlay},
      {true, VK_ESCAPE_, false, SensorKeyAction::kPass},
      {true, VK_F4_, true, SensorKeyAction::kPass},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FilterSensorKey(c.up, c.key, c.alt), c.action) << c.up << " " << c.key;
}

}  // namespace
}  // namespace kavrin
