#pragma once
// Rules of the sensor window without a window: how an acceleration value becomes a graph
// sample, the window's graph settings, and what its keys do.
#include <cstdint>

#include "skin/colour.h"

namespace kavrin {

// Graph settings of the sensor window: ±2 g over the plot height, 0 in the middle.
inline constexpr int kSensorGraphMaximum = 4000000;
inline constexpr int kSensorGraphMinimum = 0;
inline constexpr int kSensorGraphBias = 0;
// Line ids and colours, also the colours of the three cursor captions: x, y, z.
inline constexpr COLORREF kSensorAxisColours[3] = {RGB(0, 255, 0), RGB(255, 0, 0), RGB(0, 0, 255)};

// Graph units of one axis value in g: 2000000 − trunc(−a × 1000000), clamped to
// [minimum, maximum], plus bias − minimum. A value that is not a number is drawn as 0 g.
std::int32_t SensorAxisValue(float axis, int minimum, int maximum, int bias);

enum class SensorKeyAction {
  kPass,             // normal handling
  kConsume,          // swallowed
  kCloseMainWindow,  // Alt+F4: destroy the main window, consumed
  kTogglePlay,       // Space released: ask the main view to play or pause, not consumed
};

// `virtual_key` as the map window's key numbers (views/map_keys.h).
SensorKeyAction FilterSensorKey(bool key_up, int virtual_key, bool alt);

}  // namespace kavrin
