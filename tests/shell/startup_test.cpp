/*
 * Checks the decisions taken at program start and the outline of the main frame, through functions
 * that get their whole input as arguments. The start part covers the uninstall word, the folder
 * named on the command line, and what a second start does. The frame part probes the cut corners
 * pixel by pixel and then the conditions under which a shape is wanted at all. None of the tests
 * creates a window.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "shell/frame_shape.h"

using kavrin::SecondStart;

TEST(Startup, UninstallIsTheWholeCommandLineInAnyCase) {
  // Only letter case is forgiven: a second argument, a space at either end, a prefix or one letter
  // more or less gives false.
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
    // The brackets make stray spaces and the borders between arguments visible in a failure
    // message.
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(kavrin::IsUninstallCommandLine(c.args), c.uninstall) << shown;
  }
}

TEST(Startup, OnlyArgumentNamingAFolderIsKeptForTheView) {
  const auto here = std::filesystem::current_path();
  EXPECT_EQ(kavrin::CommandLineFolder({here.string()}), here.lexically_normal().string());
  // Normalising /a/b/. gives /a/b/ with a trailing separator, so the expected text is built the
  // same way instead of reusing the one above.
  EXPECT_EQ(kavrin::CommandLineFolder({"."}), (here / ".").lexically_normal().string());
  EXPECT_EQ(kavrin::CommandLineFolder({}), "");
  // Two arguments give nothing even when both name the same existing folder.
  EXPECT_EQ(kavrin::CommandLineFolder({here.string(), here.string()}), "");
  EXPECT_EQ(kavrin::CommandLineFolder({"/no/such/folder"}), "");
  EXPECT_EQ(kavrin::CommandLineFolder({"/proc/self/status"}), "") << "a file is not a folder";
  EXPECT_EQ(kavrin::CommandLineFolder({"uninstall"}), "");
}

TEST(Startup, SecondStartDecisions) {
  // With uninstall set, the box flag changes nothing; without it, the box decides between a beep
  // and showing the first window.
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
    // The cut is also the x of the first pixel kept. In row 0 it is 5, so x = 4 and 95 are outside
    // while 5 and 94 are inside.
    const int cut = widths[row];
    // The bottom corners mirror the top ones: row 0 is paired with y = 59.
    for (int y : {row, h - 1 - row}) {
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
  // Five cut rows at each of four corners make 20.
  EXPECT_EQ(kavrin::FrameCornerCuts(w, h).size(), 20u);
  EXPECT_TRUE(kavrin::FrameCornerCuts(8, 60).empty()) << "too narrow to cut";

  // This is the accepted combination; each line below flips one argument, so each condition alone
  // refuses the shape.
  EXPECT_TRUE(kavrin::FrameWantsShape(false, false, true));
  EXPECT_FALSE(kavrin::FrameWantsShape(true, false, true)) << "maximised";
  EXPECT_FALSE(kavrin::FrameWantsShape(false, true, true)) << "menu";
  EXPECT_FALSE(kavrin::FrameWantsShape(false, false, false)) << "no view yet";
}
