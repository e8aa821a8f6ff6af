/*
 * Maps the nudge keys to a signed step or a reset, and computes and prints the resulting offset.
 * Both the stored value and its text are rounded to tenths, so they agree.
 */
#include "shell/rear_sync_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kavrin {

RearSyncKey RearSyncKeyAction(int key_code, bool shift) {
  RearSyncKey k;
  switch (key_code) {
    case '[':
    case '{':
    case ']':
    case '}': {
      // A coarse step is recognised by the Shift flag or by the shifted character, so either way
      // of reporting the key works.
      const bool coarse = shift || key_code == '{' || key_code == '}';
      const double step = coarse ? kRearSyncCoarseStep : kRearSyncFineStep;
      k.handled = true;
      k.delta = key_code == '[' || key_code == '{' ? -step : step;
      break;
    }
    case '\\':
    case '|':
      k.handled = true;
      k.reset = true;
      break;
    default:
      break;
  }
  return k;
}

double NudgedRearOffset(double offset, double delta) {
  if (!std::isfinite(offset)) offset = 0;
  const double v = std::round((offset + delta) * 10.0) / 10.0;
  // Rounding can leave a negative zero, which the comparison turns into plain 0.
  return std::clamp(v == 0 ? 0.0 : v, -kRearSyncLimit, kRearSyncLimit);
}

std::string RearOffsetText(double offset) {
  // Rounding comes before the sign test, so -0.04 reads "0.0".
  const double v = std::round(offset * 10.0) / 10.0;
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, 1);
  std::string digits(buf, r.ptr);
  if (v > 0) return "+" + digits;
  if (v < 0) return "-" + digits;
  return digits;
}

}  // namespace kavrin
