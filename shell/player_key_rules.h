#pragma once
// The player keys and mouse wheel of the main view, as users of other players know them:
// which key does what, by how much, and the lines of the keyboard help.
#include <string>
#include <vector>

namespace kavrin {

// Keys by name, independent of the toolkit; `kChar` carries a printable character.
enum class KeyName {
  kChar,
  kLeft,
  kRight,
  kUp,
  kDown,
  kHome,
  kEnd,
  kF1,
  kF11,
  kOther,
};
struct KeyPress {
  KeyName name = KeyName::kOther;
  int ch = 0;  // the character with the layout's Shift applied, for kChar
  bool shift = false, ctrl = false, alt = false;
};

enum class PlayerAction {
  kNone,
  kSeekBy,      // amount: seconds
  kVolumeBy,    // amount: volume steps of kVolumeKeyStep
  kToStart,     // the first picture
  kToEnd,       // the last picture
  kFullScreen,  // on, or back to the window
  kMute,        // sound off, or back on
  kPictureBack,
  kPictureForward,
  kHelp,
};
struct PlayerCommand {
  PlayerAction action = PlayerAction::kNone;
  double amount = 0;
  bool operator==(const PlayerCommand&) const = default;
};

inline constexpr double kSeekShortSeconds = 5;
inline constexpr double kSeekLongSeconds = 60;
// One volume key or wheel notch, on the engine's 0 … 128 scale.
inline constexpr int kVolumeKeyStep = 8;

// Left/Right ∓5 s and Up/Down ±1 min as in mpv, Ctrl+Up/Down the volume as in VLC,
// Home/End, F and F11, M, "," and "." (one picture), "?" and F1. Space, Escape, Enter and
// the letters and brackets the view already uses give kNone.
PlayerCommand PlayerKeyAction(const KeyPress& key);

// The wheel: over a pane the volume, over the position slider ±5 s a notch (up: louder,
// later). `notches` is the rotation in whole notches, up positive.
enum class WheelPlace { kPane, kPositionSlider, kOther };
PlayerCommand WheelAction(WheelPlace place, int notches);

// The new volume after `steps` volume steps from `volume`, within 0 … max.
int SteppedVolume(int volume, double steps, int max);
// The exact place of a seek by `delta` seconds from `shown` in a clip of `total` seconds:
// within the first and the last picture (`frame` seconds long).
double SeekTarget(double shown, double delta, double total, double frame);

// The keyboard help: each line's keys (the same in every language) and the string that says
// what they do.
struct HelpLine {
  const char* keys;
  int string_id;
};
const std::vector<HelpLine>& KeyboardHelpLines();
// The help's title string.
inline constexpr int kKeyboardHelpTitle = 360;

}  // namespace kavrin
