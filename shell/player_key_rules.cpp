/*
 * Turns key presses and wheel notches into player commands, and works out the volume or time that
 * a command's amount leads to. PlayerKeyAction and WheelAction return an action with a signed
 * amount; SteppedVolume and SeekTarget turn such an amount into a bounded value. Nothing here
 * touches a player or keeps state beyond the constant help table, so each result follows from the
 * arguments alone.
 */
#include "shell/player_key_rules.h"

#include <algorithm>
#include <cmath>

namespace kavrin {

// A default command means kNone, so the key is not taken here. Named keys are settled in the first
// switch; only kChar goes on to the second, which looks at the character.
PlayerCommand PlayerKeyAction(const KeyPress& k) {
  using A = PlayerAction;
  if (k.alt) return {};
  if (k.ctrl) {
    // Only the volume keys take Ctrl; Ctrl+letters stay the toolkit's and the menus'.
    if (k.shift) return {};
    if (k.name == KeyName::kUp) return {A::kVolumeBy, 1};
    if (k.name == KeyName::kDown) return {A::kVolumeBy, -1};
    return {};
  }
  switch (k.name) {
    case KeyName::kLeft:
      return k.shift ? PlayerCommand{} : PlayerCommand{A::kSeekBy, -kSeekShortSeconds};
    case KeyName::kRight:
      return k.shift ? PlayerCommand{} : PlayerCommand{A::kSeekBy, kSeekShortSeconds};
    case KeyName::kUp:
      return k.shift ? PlayerCommand{} : PlayerCommand{A::kSeekBy, kSeekLongSeconds};
    case KeyName::kDown:
      return k.shift ? PlayerCommand{} : PlayerCommand{A::kSeekBy, -kSeekLongSeconds};
    case KeyName::kHome:
      return k.shift ? PlayerCommand{} : PlayerCommand{A::kToStart};
    case KeyName::kEnd:
      return k.shift ? PlayerCommand{} : PlayerCommand{A::kToEnd};
    case KeyName::kF1:
      return {A::kHelp};
    case KeyName::kF11:
      return k.shift ? PlayerCommand{} : PlayerCommand{A::kFullScreen};
    case KeyName::kChar:
      break;
    case KeyName::kOther:
      return {};
  }
  switch (k.ch) {
    case '?':
      return {A::kHelp};
    case '/':
      // Layouts that give the key without its Shift.
      return k.shift ? PlayerCommand{A::kHelp} : PlayerCommand{};
    // Caps Lock gives 'F' without Shift, so both cases are accepted and the Shift flag decides,
    // not the letter's case.
    case 'f':
    case 'F':
      return k.shift ? PlayerCommand{} : PlayerCommand{A::kFullScreen};
    case 'm':
    case 'M':
      return k.shift ? PlayerCommand{} : PlayerCommand{A::kMute};
    case ',':
      return k.shift ? PlayerCommand{} : PlayerCommand{A::kPictureBack};
    case '.':
      return k.shift ? PlayerCommand{} : PlayerCommand{A::kPictureForward};
    default:
      return {};
  }
}

PlayerCommand WheelAction(WheelPlace place, int notches) {
  if (notches == 0) return {};
  switch (place) {
    case WheelPlace::kPane:
      return {PlayerAction::kVolumeBy, static_cast<double>(notches)};
    case WheelPlace::kPositionSlider:
      return {PlayerAction::kSeekBy, notches * kSeekShortSeconds};
    case WheelPlace::kOther:
      break;
  }
  return {};
}

// The sum is rounded and then clamped: 60 and one step give 68, while 125 and one step give 133,
// cut to a max of 128. max must not be negative, as std::clamp needs ordered bounds.
int SteppedVolume(int volume, double steps, int max) {
  const long v = std::lround(volume + steps * kVolumeKeyStep);
  return static_cast<int>(std::clamp<long>(v, 0, max));
}

double SeekTarget(double shown, double delta, double total, double frame) {
  if (!std::isfinite(shown) || shown < 0) shown = 0;
  double t = shown + delta;
  // Without a usable length there is no upper bound and only the start limits the seek. With 60 s
  // in total and pictures of 0.04 s, 58 + 5 = 63 becomes 59.96.
  if (std::isfinite(total) && total > 0) {
    // The last picture starts one picture before the end.
    const double last = std::max(0.0, total - (frame > 0 ? frame : 0));
    t = std::min(t, last);
  }
  return std::max(0.0, t);
}

const std::vector<HelpLine>& KeyboardHelpLines() {
  static const std::vector<HelpLine> lines = {
      {"Space", 361},
      {"\u2190  \u2192", 362},
      {"\u2191  \u2193", 363},
      {"Ctrl+\u2191  Ctrl+\u2193", 364},
      {"Home  End", 365},
      {",  .", 366},
      {"F  F11", 367},
      {"Esc", 368},
      {"M", 369},
      {"", 370},
      {"I  O  E", 371},
      {"[  ]  \\", 372},
      {"?  F1", 373},
  };
  return lines;
}

}  // namespace kavrin
