/*
 * Holds the sensor window's arithmetic and key decisions as functions without state; key presses
 * follow the map window's rules, while releases are judged here.
 */
#include "views/sensor_rules.h"

#include <algorithm>
#include <cmath>

#include "views/map_keys.h"

namespace kavrin {

std::int32_t SensorAxisValue(float axis, int minimum, int maximum, int bias) {
  // In double and clamped before it becomes an integer, so no value can overflow.
  double v = 2000000.0 - std::trunc(-static_cast<double>(axis) * 1000000.0);
  // std::clamp would let a NaN through, and converting that to an integer is undefined, so it is
  // replaced first.
  if (std::isnan(v)) v = 2000000.0;
  const double hi = std::max(minimum, maximum);
  // With limits 0 and 4000000, 0.5 g gives 2500000, while -2.5 g gives -500000, which becomes 0.
  v = std::clamp(v, static_cast<double>(minimum), hi);
  return static_cast<std::int32_t>(static_cast<std::int64_t>(v) + bias - minimum);
}

SensorKeyAction FilterSensorKey(bool key_up, int virtual_key, bool alt) {
  if (key_up)
    return virtual_key == VK_SPACE_ ? SensorKeyAction::kTogglePlay : SensorKeyAction::kPass;
  switch (FilterMapKeyDown(virtual_key, alt)) {
    case MapKeyAction::kCloseMainWindow:
      return SensorKeyAction::kCloseMainWindow;
    case MapKeyAction::kConsume:
      return SensorKeyAction::kConsume;
    case MapKeyAction::kPass:
      break;
  }
  return SensorKeyAction::kPass;
}

}  // namespace kavrin
