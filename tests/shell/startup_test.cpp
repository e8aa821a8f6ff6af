/*
 * Checks how the arguments of a start are read, what a start does when a copy is already running,
 * and which pixels of the frame belong to its shape. Arguments either ask for the uninstall or are
 * sorted into a folder to open, files to list, absolute paths and a map tile file. The path tests
 * need real files, since names of nothing are skipped, so a fixture builds a small card on disk
 * for each test. Two of them change the working directory, which the whole process shares, and put
 * it back right after the call.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "shell/frame_shape.h"

namespace fs = std::filesystem;
using kavrin::SecondStart;

// Only a single argument that equals the word, letter case aside, counts. Spaces are not trimmed
// and a second argument spoils the match, so a path or a longer command cannot start an uninstall.
TEST(Startup, UninstallIsTheWholeCommandLineInAnyCase) {
  const struct {
    std::vector<std::string> args;
    bool uninstall;
  } cases[] = {
      {{"uninstall"}, true},         {{"UNINSTALL"}, true},
      {{"UnInstall"}, true},         {{}, false},
      {{"uninstall", "now"}, false}, {{" uninstall"}, false},
      {{"uninstall "}, false},       {{"uninstal"}, false},
      {{"uninstalls"}, false},       {{"/uninstall"}, false},
  };
  for (const auto& c : cases) {
    std::string shown;
    // The brackets make leading and trailing spaces visible in a failure message.
    for (const auto& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(kavrin::IsUninstallCommandLine(c.args), c.uninstall) << shown;
  }
}

// A card as a file manager shows it, under a folder whose name has spaces and Hangul.
class CommandLineTargetsTest : public ::testing::Test {
 protected:
  // The folder is named after the running test, so tests of this fixture running side by side do
  // not delete each other's files.
  void SetUp() override {
    const char* tmp = std::getenv("KAVRIN_TEST_TMP");
    base_ = fs::path(tmp ? tmp : "/tmp") / "startup_targets" /
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A run that ended before TearDown leaves its files behind; they go first, so each test starts
    // from the same tree.
    fs::remove_all(base_);
    card_ = base_ / "내 카드 QX410";
    for (const char* kind : {"NORMAL", "EVENT"}) fs::create_directories(card_ / kind);
    clip_ = card_ / "NORMAL" / "20260101_120000_NF.AVI";
    event_ = card_ / "EVENT" / "20260101_120500_EF.AVI";
    loose_dir_ = base_ / "copies";
    fs::create_directories(loose_dir_);
    loose_ = loose_dir_ / "20260101_130000_NF.AVI";
    // The temporary stream is closed at the end of the statement, so each file is complete before
    // the next one. These tests depend on where the files lie, not on a playable recording.
    for (const fs::path& f : {clip_, event_, loose_}) std::ofstream(f) << "RIFF";
  }
  void TearDown() override { fs::remove_all(base_); }
  fs::path base_, card_, clip_, event_, loose_dir_, loose_;
};

// The first argument that exists sets the folder, and later ones never change it. Files are listed
// in the order given, even from another folder: {loose, clip} opens loose_dir but lists both.
TEST_F(CommandLineTargetsTest, FirstExistingArgumentDecidesWhatOpens) {
  using Strings = std::vector<std::string>;
  // Results are compared as text, so a trailing slash or a "/NORMAL/.." must be gone from the
  // folder, not merely lead to the same place.
  const std::string card = card_.string(), clip = clip_.string(), event = event_.string();
  const std::string loose = loose_.string(), loose_dir = loose_dir_.string();
  const struct {
    Strings args;
    std::string folder;
    Strings files;
  } cases[] = {
      {{card}, card, {}},
      {{card + "/"}, card, {}},
      {{card + "/NORMAL/.."}, card, {}},
      // A recording inside a kind folder opens the whole card.
      {{clip}, card, {clip}},
      {{event, clip}, card, {event, clip}},
      // A recording elsewhere opens the folder it lies in.
      {{loose}, loose_dir, {loose}},
      {{loose, clip}, loose_dir, {loose, clip}},
      // The first folder wins; later files are still listed.
      {{card, loose_dir}, card, {}},
      {{loose_dir, clip}, loose_dir, {clip}},
      // Names of nothing are skipped, and nothing at all opens nothing.
      {{"/no/such/clip.AVI", clip}, card, {clip}},
      {{"/no/such/folder"}, "", {}},
      {{}, "", {}},
      {{"uninstall"}, "", {}},
      {{"/proc/self/status"}, "/proc/self", {"/proc/self/status"}},
  };
  for (const auto& c : cases) {
    const kavrin::CommandLineOpen open = kavrin::CommandLineTargets(c.args);
    const std::string what = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(open.folder, c.folder) << what;
    EXPECT_EQ(open.files, c.files) << what;
    // empty() must agree with the folder: without a folder there is nothing to open.
    EXPECT_EQ(open.empty(), c.folder.empty()) << what;
  }
}

// A relative name means something only in the directory where it was typed, and the running copy
// may have another. It is therefore resolved before it is handed over.
TEST_F(CommandLineTargetsTest, RelativeArgumentsBecomeAbsoluteForTheRunningCopy) {
  const fs::path here = fs::current_path();
  fs::current_path(card_);
  const kavrin::CommandLineOpen open =
      kavrin::CommandLineTargets({"NORMAL/20260101_120000_NF.AVI", ".", "missing"});
  // Put back before the checks, and before TearDown deletes the directory the process would
  // otherwise stand in.
  fs::current_path(here);
  // The order is kept, "." becomes the card's own path and "missing" is dropped.
  EXPECT_EQ(open.paths, (std::vector<std::string>{clip_.string(), card_.string()}));
  EXPECT_EQ(open.folder, card_.string());
  // The running copy reads the handed paths the same way.
  const kavrin::CommandLineOpen again = kavrin::CommandLineTargets(open.paths);
  EXPECT_EQ(again.folder, open.folder);
  EXPECT_EQ(again.files, open.files);
}

// The map's tile file is an option of the run, never a path to open, even when it exists.
TEST_F(CommandLineTargetsTest, MapTilesOptionIsTakenOutOfThePaths) {
  const std::string tiles = (base_ / "tiles.mbtiles").string();
  // The file must exist: a missing one would be skipped anyway, and the test could not show that
  // the option keeps it out of the paths.
  std::ofstream(tiles) << "SQLite";
  // The value follows either an equals sign or as the next argument, which is then used up. An
  // option without a value leaves the tile file empty.
  const struct {
    std::vector<std::string> args;
    std::string tile_file;
    std::vector<std::string> paths;
  } cases[] = {
      {{"--map-tiles=" + tiles, clip_.string()}, tiles, {clip_.string()}},
      {{"--map-tiles", tiles, card_.string()}, tiles, {card_.string()}},
      {{card_.string(), "--map-tiles", tiles}, tiles, {card_.string()}},
      {{"--map-tiles", tiles}, tiles, {}},
      {{"--map-tiles"}, "", {}},
      {{"--map-tiles="}, "", {}},
  };
  for (const auto& c : cases) {
    const kavrin::CommandLineOpen open = kavrin::CommandLineTargets(c.args);
    EXPECT_EQ(open.map_tile_file, c.tile_file) << c.args.front();
    EXPECT_EQ(open.paths, c.paths) << c.args.front();
  }
  const fs::path here = fs::current_path();
  fs::current_path(base_);
  const kavrin::CommandLineOpen relative =
      kavrin::CommandLineTargets({"--map-tiles=tiles.mbtiles"});
  fs::current_path(here);
  EXPECT_EQ(relative.map_tile_file, tiles);
}

// Uninstall is decided first: it closes a running window whether or not a box is open, and just
// ends when there is none. Otherwise the box only chooses between beeping and showing the first
// window.
TEST(Startup, SecondStartDecisions) {
  const struct {
    bool uninstall, window, box;
    SecondStart expected;
  } cases[] = {
      {false, false, false, SecondStart::kStartNormally},
      {true, false, false, SecondStart::kEnd},
      {true, true, false, SecondStart::kCloseFirst},
      {true, true, true, SecondStart::kCloseFirst},
      {false, true, true, SecondStart::kBeep},
      {false, true, false, SecondStart::kShowFirst},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kavrin::DecideSecondStart(c.uninstall, c.window, c.box), c.expected)
        << c.uninstall << c.window << c.box;
}

TEST(FrameShape, CornersAreCutInSteps) {
  const int w = 100, h = 60;
  // Row by row the cut widths are 5, 3, 2, 1, 1; from row 5 on the edge is whole.
  const int widths[] = {5, 3, 2, 1, 1, 0};
  for (int row = 0; row < 6; ++row) {
    const int cut = widths[row];
    // The bottom corners mirror the top ones, so row 0 is checked together with row 59.
    for (int y : {row, h - 1 - row}) {
      // With a cut of 5 in a width of 100, x = 4 and 95 are outside while 5 and 94 are inside. A
      // cut of 0 has no outside pixel to check.
      if (cut > 0) {
        EXPECT_FALSE(kavrin::FrameShapeContains(w, h, cut - 1, y)) << "row " << y;
        EXPECT_FALSE(kavrin::FrameShapeContains(w, h, w - cut, y)) << "row " << y;
      }
      EXPECT_TRUE(kavrin::FrameShapeContains(w, h, cut, y)) << "row " << y;
      EXPECT_TRUE(kavrin::FrameShapeContains(w, h, w - 1 - cut, y)) << "row " << y;
    }
  }
  EXPECT_TRUE(kavrin::FrameShapeContains(w, h, 50, 30));
  EXPECT_FALSE(kavrin::FrameShapeContains(w, h, 100, 30));
  EXPECT_FALSE(kavrin::FrameShapeContains(w, h, -1, 30));
  // Five cut rows at each of four corners make 20 entries, one for each row and not for each
  // pixel.
  EXPECT_EQ(kavrin::FrameCornerCuts(w, h).size(), 20u);
  // The first row would lose 5 pixels on each side, 10 in all, more than the width of 8.
  EXPECT_TRUE(kavrin::FrameCornerCuts(8, 60).empty()) << "too narrow to cut";

  // The shape is wanted only when the first two flags are false and the third is true; each line
  // below flips one of them.
  EXPECT_TRUE(kavrin::FrameWantsShape(false, false, true));
  EXPECT_FALSE(kavrin::FrameWantsShape(true, false, true)) << "maximised";
  EXPECT_FALSE(kavrin::FrameWantsShape(false, true, true)) << "menu";
  EXPECT_FALSE(kavrin::FrameWantsShape(false, false, false)) << "no view yet";
}
