// The player keys, the wheel and the keyboard help's lines.
#include "shell/player_key_rules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "library/string_ids.h"
#include "views/control_bar_rules.h"

namespace kavrin {
namespace {

using A = PlayerAction;
using K = KeyName;

// Builds the press of a key that has a name. The character is 0, as only kChar carries one. The
// flags run shift, ctrl, alt, so Ctrl alone is written false, true.
KeyPress Named(K name, bool shift = false, bool ctrl = false, bool alt = false) {
  return {name, 0, shift, ctrl, alt};
}
// Builds the press of a character key. Character and shift are set separately, so a row can
// describe a layout that delivers '?' with or without the Shift flag.
KeyPress Char(int ch, bool shift = false, bool ctrl = false, bool alt = false) {
  return {K::kChar, ch, shift, ctrl, alt};
}

// Each row compares the whole command, action and amount together. Rows that give only an action
// expect the default amount, so Home or F11 must not return with a stray number of seconds.
TEST(PlayerKeys, WhatEachKeyDoes) {
  const struct {
    KeyPress key;
    PlayerCommand want;
    const char* what;
  } cases[] = {
      {Named(K::kLeft), {A::kSeekBy, -5}, "Left"},
      {Named(K::kRight), {A::kSeekBy, 5}, "Right"},
      {Named(K::kUp), {A::kSeekBy, 60}, "Up"},
      {Named(K::kDown), {A::kSeekBy, -60}, "Down"},
      {Named(K::kUp, false, true), {A::kVolumeBy, 1}, "Ctrl+Up"},
      {Named(K::kDown, false, true), {A::kVolumeBy, -1}, "Ctrl+Down"},
      {Named(K::kHome), {A::kToStart}, "Home"},
      {Named(K::kEnd), {A::kToEnd}, "End"},
      {Named(K::kF11), {A::kFullScreen}, "F11"},
      {Char('F'), {A::kFullScreen}, "F"},
      {Char('f'), {A::kFullScreen}, "f"},
      {Char('M'), {A::kMute}, "M"},
      {Char('m'), {A::kMute}, "m"},
      {Char(','), {A::kPictureBack}, ","},
      {Char('.'), {A::kPictureForward}, "."},
      {Char('?', true), {A::kHelp}, "?"},
      {Char('?'), {A::kHelp}, "? from a layout without Shift"},
      {Char('/', true), {A::kHelp}, "Shift+/"},
      {Named(K::kF1), {A::kHelp}, "F1"},
      {Named(K::kF1, true), {A::kHelp}, "Shift+F1"},
  };
  // EXPECT_EQ goes on after a failure, so one run reports every wrong key, told apart by the row's
  // name.
  for (const auto& c : cases) EXPECT_EQ(PlayerKeyAction(c.key), c.want) << c.what;
}

// Modifiers must match exactly: F alone is a player key but Shift+F is not, and Ctrl+Up changes
// the volume while Ctrl+Shift+Up does nothing.
TEST(PlayerKeys, KeysOfTheViewAndModifiedKeysAreLeftAlone) {
  // Space and Escape act on their release elsewhere; Enter, the piece letters, the rear
  // camera's brackets and Alt+F4 belong to their own handlers.
  const struct {
    KeyPress key;
    const char* what;
  } cases[] = {
      {Char(' '), "Space"},
      {Char('I'), "I"},
      {Char('O'), "O"},
      {Char('E'), "E"},
      {Char('['), "["},
      {Char(']'), "]"},
      {Char('\\'), "\\"},
      {Char('{', true), "{"},
      {Char('/'), "/ without Shift"},
      {Char('<', true), "<"},
      {Char('F', true), "Shift+F"},
      {Char('F', false, true), "Ctrl+F"},
      {Char('M', false, false, true), "Alt+M"},
      {Char(',', true), "Shift+,"},
      {Named(K::kLeft, true), "Shift+Left"},
      {Named(K::kRight, false, true), "Ctrl+Right"},
      {Named(K::kUp, true, true), "Ctrl+Shift+Up"},
      {Named(K::kLeft, false, false, true), "Alt+Left"},
      {Named(K::kHome, true), "Shift+Home"},
      {Named(K::kF11, false, true), "Ctrl+F11"},
      {Named(K::kF1, false, false, true), "Alt+F1"},
      {Named(K::kOther), "another key"},
  };
  // The default command stands for "not a player key", and any other result here would take the
  // key from its own handler.
  for (const auto& c : cases) EXPECT_EQ(PlayerKeyAction(c.key), PlayerCommand{}) << c.what;
}

// The wheel's place picks the action and its turn scales the amount: one volume step each over a
// pane, five seconds each over the position slider, so -3 there gives -15.
TEST(PlayerKeys, Wheel) {
  EXPECT_EQ(WheelAction(WheelPlace::kPane, 1), (PlayerCommand{A::kVolumeBy, 1}));
  EXPECT_EQ(WheelAction(WheelPlace::kPane, -2), (PlayerCommand{A::kVolumeBy, -2}));
  EXPECT_EQ(WheelAction(WheelPlace::kPositionSlider, 1), (PlayerCommand{A::kSeekBy, 5}));
  EXPECT_EQ(WheelAction(WheelPlace::kPositionSlider, -3), (PlayerCommand{A::kSeekBy, -15}));
  // No turn gives the empty command, not a volume change of 0.
  EXPECT_EQ(WheelAction(WheelPlace::kPane, 0), PlayerCommand{});
  EXPECT_EQ(WheelAction(WheelPlace::kOther, 1), PlayerCommand{});
}

// One step is 8 on the volume scale: 64 + 8 = 72. Results are held at both ends, so 124 + 8 = 132
// becomes kVolumeMax and 4 - 8 = -4 becomes 0.
TEST(PlayerKeys, VolumeStepsStayOnTheScale) {
  const struct {
    int volume;
    double steps;
    int want;
  } cases[] = {{64, 1, 72}, {64, -1, 56}, {124, 1, kVolumeMax}, {4, -1, 0},
               {0, -3, 0},  {64, 2, 80},  {kVolumeMax, -16, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(SteppedVolume(c.volume, c.steps, kVolumeMax), c.want) << c.volume << " " << c.steps;
}

// The target is shown + delta, held between 0 and one frame before the total: 58 + 5 = 63 in a
// clip of 60 gives about 59.967. A negative shown position counts as 0, so -1 with +5 gives 5, not
// 4. A negative total sets no upper bound, so 10 + 5 stays 15.
TEST(PlayerKeys, SeekTargetsStayWithinTheClip) {
  constexpr double frame = 1.0 / 30;
  const struct {
    double shown, delta, total, want;
  } cases[] = {
      {10, 5, 60, 15},         {10, -5, 60, 5},          {3, -5, 60, 0},
      {58, 5, 60, 60 - frame}, {10, 60, 60, 60 - frame}, {30, -60, 60, 0},
      {-1, 5, 60, 5},          {10, 5, -1, 15},          {0, -frame, 60, 0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(SeekTarget(c.shown, c.delta, c.total, frame), c.want, 1e-9)
        << c.shown << " " << c.delta << " " << c.total;
}

// A help line whose id is not among the library's ids would have no text to show, and a repeated
// id would show the same text twice.
TEST(PlayerKeys, HelpLinesNameLibraryStringsOnce) {
  const std::set<int> library(kLibraryStringIds.begin(), kLibraryStringIds.end());
  EXPECT_TRUE(library.count(kKeyboardHelpTitle));
  std::set<int> seen;
  for (const HelpLine& line : KeyboardHelpLines()) {
    EXPECT_TRUE(library.count(line.string_id)) << line.string_id;
    // insert reports false in second when the id is already in the set, which is how a duplicate
    // is found.
    EXPECT_TRUE(seen.insert(line.string_id).second) << line.string_id;
  }
  // Every key the rules know is on a line of the help.
  std::string all;
  // The space keeps the end of one line's keys from joining the start of the next into a key name
  // that neither has.
  for (const HelpLine& line : KeyboardHelpLines()) all += std::string(line.keys) + " ";
  for (const char* key : {"Space", "Home", "End", "F11", "M", ",", ".", "?", "F1", "Ctrl+"})
    EXPECT_NE(all.find(key), std::string::npos) << key;
}

}  // namespace
}  // namespace kavrin
