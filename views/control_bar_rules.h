#pragma once
// Rules of the full-screen control bar that need no window: texts, placement, when the bar
// hides, which slider moves are passed on, and which view operation a command stands for.
#include <string>

namespace kavrin {

// The speed slider's label: "1/4x" … "1/2x" below position 3, then "1x" … "4x".
std::string FormatSpeedLabel(int speed_step);
// The vehicle speed read-out: four spaces and the value, "    ---" for a negative value.
std::string FormatSpeedReadout(int value);

struct BarArea {
  int left = 0, top = 0, width = 0, height = 0;
  int bottom() const { return top + height; }
};
struct BarPoint {
  int x = 0, y = 0;
  bool operator==(const BarPoint&) const = default;
};

// Top-left of a bar of `width` x `height` centred horizontally on the bottom edge of `area`.
BarPoint FullScreenBarPosition(const BarArea& area, int width, int height);

// The band at the bottom of the full-screen area that keeps the bar up.
constexpr int kBarKeepBand = 70;
// Whether the hide timer hides the bar: the cursor is higher than the band.
bool BarHidesAt(const BarArea& area, int cursor_screen_y);

enum class BarSlider { Position = 0, Volume = 1, Speed = 2 };
// Position and volume pass on only the end of a drag; speed also every thumb move.
bool BarForwardsScroll(BarSlider slider, int code);

enum class BarAction {
  None,
  PlayPrevious,
  Play,
  Pause,
  Stop,
  StepFrame,
  PlayNext,
  ShowCaptureMenu,
  OpenDefog,
};
BarAction BarActionForCommand(int id);

constexpr int kVolumeMax = 128;
constexpr int kSpeedStepMax = 6;

}  // namespace kavrin
