/*
 * Checks the control bar's rules as plain functions: texts, placement, hiding, scroll forwarding
 * and command ids. Literal values go in and results are compared, so no window is needed and the
 * tests do not depend on each other.
 */
#include "views/control_bar_rules.h"

#include <gtest/gtest.h>

using namespace kavrin;

TEST(ControlBarRules, SpeedLabelAndReadoutTexts) {
  const char* labels[] = {"1/4x", "1/3x", "1/2x", "1x", "2x", "3x", "4x"};
  for (int p = 0; p <= 6; ++p) EXPECT_EQ(FormatSpeedLabel(p), labels[p]) << p;
  // Any negative speed reads as dashes, while 0 is a real reading.
  EXPECT_EQ(FormatSpeedReadout(-1), "    ---");
  EXPECT_EQ(FormatSpeedReadout(-250), "    ---");
  EXPECT_EQ(FormatSpeedReadout(0), "    0");
  EXPECT_EQ(FormatSpeedReadout(123), "    123");
}

TEST(ControlBarRules, PlacementCentresTheBarOnTheBottomEdge) {
  // Centred: (1920 - 620) / 2 = 650, and 1080 - 72 = 1008 puts the bar on the bottom edge.
  EXPECT_EQ(FullScreenBarPosition({0, 0, 1920, 1080}, 620, 72), (BarPoint{650, 1008}));
  // A second monitor to the right, and an odd width difference rounds towards the left.
  EXPECT_EQ(FullScreenBarPosition({1920, 100, 1281, 1024}, 620, 72), (BarPoint{2250, 1052}));
}

TEST(ControlBarRules, HideOnlyAboveTheBottomBand) {
  // The band is the lowest 70 rows: 900 - 70 = 830 is the first y that keeps the bar. A cursor
  // below the area keeps it too.
  const BarArea area{0, 0, 1600, 900};
  struct Case {
    int y;
    bool hides;
  } cases[] = {{0, true}, {829, true}, {830, false}, {899, false}, {950, false}};
  for (const Case& c : cases) EXPECT_EQ(BarHidesAt(area, c.y), c.hides) << c.y;
  // The band follows the area's own bottom edge.
  EXPECT_TRUE(BarHidesAt({0, 200, 800, 600}, 729));
  // 200 + 600 - 70 = 730.
  EXPECT_FALSE(BarHidesAt({0, 200, 800, 600}, 730));
}

TEST(ControlBarRules, ForwardedScrollCodes) {
  // Code 8 passes for all three sliders; code 5 passes for speed alone.
  struct Case {
    BarSlider slider;
    int code;
    bool forwarded;
  } cases[] = {
      {BarSlider::Position, 5, false}, {BarSlider::Position, 8, true},
      {BarSlider::Position, 4, false}, {BarSlider::Volume, 5, false},
      {BarSlider::Volume, 8, true},    {BarSlider::Speed, 5, true},
      {BarSlider::Speed, 8, true},     {BarSlider::Speed, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BarForwardsScroll(c.slider, c.code), c.forwarded)
        << static_cast<int>(c.slider) << " " << c.code;
}

TEST(ControlBarRules, CommandIdsToViewOperations) {
  const BarAction actions[] = {BarAction::PlayPrevious,    BarAction::Play,
                               BarAction::Pause,           BarAction::Stop,
                               BarAction::StepFrame,       BarAction::PlayNext,
                               BarAction::ShowCaptureMenu, BarAction::OpenDefog};
  // The eight ids from 23003 to 23010 follow the order of the array.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(BarActionForCommand(23003 + i), actions[i]);
  // Takes the neighbours just outside that run as well as distant ids.
  for (int id : {23001, 23002, 23011, 23500, 20008})
    EXPECT_EQ(BarActionForCommand(id), BarAction::None);
}
