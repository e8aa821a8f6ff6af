/*
 * Pure functions that turn numbers into the bar's texts, place and decisions; they keep no state,
 * so they can be called in any order. Placement and hiding both measure from the bottom edge of
 * the same area.
 */
#include "views/control_bar_rules.h"

#include <cstdio>

namespace kavrin {

std::string FormatSpeedLabel(int p) {
  char text[32];
  // The two formulas meet without a gap: position 2 gives 4 - 2, so "1/2x", and position 3 gives 3
  // - 2, so "1x".
  if (p < 3)
    std::snprintf(text, sizeof text, "1/%dx", 4 - p);
  else
    std::snprintf(text, sizeof text, "%dx", p - 2);
  return text;
}

std::string FormatSpeedReadout(int value) {
  if (value < 0) return "    ---";
  char text[32];
  std::snprintf(text, sizeof text, "    %d", value);
  return text;
}

BarPoint FullScreenBarPosition(const BarArea& area, int width, int height) {
  return {area.left + (area.width - width) / 2, area.bottom() - height};
}

bool BarHidesAt(const BarArea& area, int cursor_screen_y) {
  // With the bottom at 1080 the bar hides at 1009 and stays at 1010.
  return cursor_screen_y < area.bottom() - kBarKeepBand;
}

bool BarForwardsScroll(BarSlider slider, int code) {
  constexpr int kThumbTrack = 5, kEndScroll = 8;
  if (code == kEndScroll) return true;
  return slider == BarSlider::Speed && code == kThumbTrack;
}

BarAction BarActionForCommand(int id) {
  switch (id) {
    case 23003:
      return BarAction::PlayPrevious;
    case 23004:
      return BarAction::Play;
    case 23005:
      return BarAction::Pause;
    case 23006:
      return BarAction::Stop;
    case 23007:
      return BarAction::StepFrame;
    case 23008:
      return BarAction::PlayNext;
    case 23009:
      return BarAction::ShowCaptureMenu;
    case 23010:
      return BarAction::OpenDefog;
    default:
      return BarAction::None;
  }
}

}  // namespace kavrin
