#include "shell/empty_state_rules.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/test_tmp.h"

namespace kavrin {
namespace {

TEST(EmptyStateHint, SaysWhyTheListIsEmptyAndWhatToDo) {
  struct Case {
    EmptyCause cause;
    bool folder_empty;
    int rows;
    bool playing;
    EmptyHint want;
  };
  const Case cases[] = {
      {EmptyCause::kNoCard, false, 0, false, {IDS_HINT_NO_CARD, IDS_HINT_OPEN}},
      {EmptyCause::kCancelled, false, 0, false, {IDS_HINT_CANCELLED, IDS_HINT_OPEN}},
      {EmptyCause::kFolder, true, 0, false, {IDS_HINT_FOLDER_EMPTY, IDS_HINT_OPEN}},
      {EmptyCause::kFolder, false, 0, false, {IDS_HINT_NO_RECORDINGS, IDS_HINT_OPEN}},
      // Rows removed by the user: nothing to explain, only the way on.
      {EmptyCause::kListCleared, false, 0, false, {0, IDS_HINT_OPEN}},
      // Still looking for the card: nothing yet.
      {EmptyCause::kStart, false, 0, false, {}},
      // Rows or a clip: no hint whatever came before.
      {EmptyCause::kNoCard, false, 3, false, {}},
      {EmptyCause::kCancelled, false, 1, false, {}},
      {EmptyCause::kFolder, true, 0, true, {}},
      {EmptyCause::kListCleared, false, 0, true, {}},
  };
  for (const Case& c : cases) {
    const EmptyHint h = EmptyStateHint(c.cause, c.folder_empty, c.rows, c.playing);
    EXPECT_EQ(h, c.want) << static_cast<int>(c.cause) << " rows " << c.rows;
    EXPECT_EQ(h.shown(), c.want.action != 0);
  }
}

TEST(EmptyStateHint, FolderWithoutEntries) {
  const auto dir = test::FreshTempDir("empty_state_folder");
  EXPECT_TRUE(FolderHasNoEntries(dir.string()));
  std::filesystem::create_directory(dir / "sub");
  EXPECT_FALSE(FolderHasNoEntries(dir.string()));  // a folder in it is an entry
  std::filesystem::remove(dir / "sub");
  std::ofstream(dir / "notes.txt") << "x";
  EXPECT_FALSE(FolderHasNoEntries(dir.string()));
  EXPECT_TRUE(FolderHasNoEntries((dir / "missing").string()));
}

TEST(FixSpeed, OnlyAValidFixHasASpeed) {
  EXPECT_EQ(FixSpeed('A', 46.5), 46.5);
  EXPECT_EQ(FixSpeed('A', 0), 0);  // standing still is a speed
  EXPECT_EQ(FixSpeed('V', 12), -1);
  EXPECT_EQ(FixSpeed(0, 0), -1);  // no fix written for that second
}

}  // namespace
}  // namespace kavrin
