#pragma once
// Nudging the rear camera's offset while watching: which keys do what, the new offset and the
// texts that show it.
#include <string>

namespace kavrin {

// Steps of the nudge keys, in seconds.
inline constexpr double kRearSyncFineStep = 0.1;
inline constexpr double kRearSyncCoarseStep = 1.0;
// Further than this the two cameras of one recorder never drift.
inline constexpr double kRearSyncLimit = 30.0;

struct RearSyncKey {
  bool handled = false;
  bool reset = false;
  double delta = 0;  // seconds added to the offset
};
// "[" earlier and "]" later by 0.1 s, with Shift ("{", "}") by 1 s; "\" back to 0.
RearSyncKey RearSyncKeyAction(int key_code, bool shift);
// The offset after a nudge: rounded to tenths (so repeated steps never gather float noise),
// within ±kRearSyncLimit.
double NudgedRearOffset(double offset, double delta);
// "+0.3", "-1.0", "0.0": one decimal, a sign except for zero, "." whatever the locale.
std::string RearOffsetText(double offset);

}  // namespace kavrin
