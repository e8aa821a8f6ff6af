// Keys and steps of the rear camera offset while watching.
#include "shell/rear_sync_rules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kavrin {
namespace {

// The plain brackets step by a tenth and the shifted ones by a whole second. A layout may deliver
// '{' itself, so the brace alone means the large step, whatever the shift flag says.
TEST(RearSync, KeysAndWhatTheyDo) {
  const struct {
    int key;
    bool shift;
    bool handled, reset;
    double delta;
  } cases[] = {
      {'[', false, true, false, -0.1}, {']', false, true, false, 0.1},
      {'[', true, true, false, -1.0},  {']', true, true, false, 1.0},
      {'{', false, true, false, -1.0},  // Shift already applied by the keyboard layout
      {'}', true, true, false, 1.0},   {'\\', false, true, true, 0},
      {'|', true, true, true, 0},      {'a', false, false, false, 0},
      {'0', false, false, false, 0},
  };
  for (const auto& c : cases) {
    RearSyncKey k = RearSyncKeyAction(c.key, c.shift);
    // The cast prints the character in a failure, not its code.
    EXPECT_EQ(k.handled, c.handled) << char(c.key);
    EXPECT_EQ(k.reset, c.reset) << char(c.key);
    EXPECT_DOUBLE_EQ(k.delta, c.delta) << char(c.key);
  }
}

// Each step rounds its result to a tenth, so errors cannot pile up; hence the exact comparisons.
TEST(RearSync, StepsLandOnTenthsAndStayWithinTheLimit) {
  double v = 0;
  for (int i = 0; i < 7; ++i) v = NudgedRearOffset(v, kRearSyncFineStep);
  EXPECT_EQ(v, 0.7);  // exactly, not 0.7000000000000001
  for (int i = 0; i < 7; ++i) v = NudgedRearOffset(v, -kRearSyncFineStep);
  EXPECT_EQ(v, 0.0);
  // 0.0 == -0.0 holds, so only the sign bit tells them apart.
  EXPECT_FALSE(std::signbit(NudgedRearOffset(0.1, -0.1)));  // never "-0.0"
  EXPECT_EQ(NudgedRearOffset(29.5, 1.0), kRearSyncLimit);
  EXPECT_EQ(NudgedRearOffset(-29.95, -1.0), -kRearSyncLimit);
  // A NaN offset counts as 0.
  EXPECT_EQ(NudgedRearOffset(std::nan(""), 1.0), 1.0);
  // 2.5 tenths round away from zero to 3.
  EXPECT_EQ(NudgedRearOffset(0.25, 0), 0.3);  // a hand-written value joins the tenths
}

// The sign is chosen after rounding: -0.04 becomes 0.0 and loses its minus.
TEST(RearSync, OffsetTexts) {
  const struct {
    double v;
    const char* text;
  } cases[] = {{0, "0.0"}, {0.3, "+0.3"}, {-1, "-1.0"}, {12.5, "+12.5"}, {-0.04, "0.0"}};
  for (const auto& c : cases) EXPECT_EQ(RearOffsetText(c.v), c.text) << c.v;
}

}  // namespace
}  // namespace kavrin
