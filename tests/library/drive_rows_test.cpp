// The playlist by drives: header rows, the drives' clips under them, and the texts.
#include "library/drive_rows.h"

#include <gtest/gtest.h>

#include "library/data_dir.h"
#include "tests/library/test_support.h"

namespace kavrin {
namespace {

// FillPlain takes a translated format, the values for its %s places, and a fallback format that is
// used when places and values differ in number.
TEST(DriveTexts, PlainFillingAndClocks) {
  EXPECT_EQ(FillPlain("Drive %s", {"3"}, "x %s"), "Drive 3");
  EXPECT_EQ(FillPlain("%s km · %s", {"1.5", "2:00"}, "-"), "1.5 km · 2:00");
  // Values are text, never formats themselves.
  EXPECT_EQ(FillPlain("[%s]", {"%s%d"}, "-"), "[%s%d]");
  // A translation with the wrong number of places falls back.
  EXPECT_EQ(FillPlain("Fahrt", {"3"}, "Drive %s"), "Drive 3");
  EXPECT_EQ(FillPlain("%s %s %s", {"1"}, "Drive %s"), "Drive 1");
  // Fractions of a second are dropped, the hours field appears from 3600 seconds on, and a
  // negative length reads as zero.
  EXPECT_EQ(ClockText(59.4), "0:59");
  EXPECT_EQ(ClockText(126), "2:06");
  EXPECT_EQ(ClockText(3600), "1:00:00");
  EXPECT_EQ(ClockText(-5), "0:00");
  // 1.25 is exact in binary, so it is a true tie and rounds to the even digit, 1.2; 12.06 is no
  // tie and rounds up to 12.1.
  EXPECT_EQ(OneDecimal(1.25), "1.2");
  EXPECT_EQ(OneDecimal(12.06), "12.1");
}

// Rows as the list would hold them.
struct Rows : ClipListControl {
  struct Row {
    std::vector<std::string> text = std::vector<std::string>(4);
    // Borrowed from the library and not copied, so the library must outlive the rows. It stays
    // null on a header row.
    const std::string* key = nullptr;
    bool group = false;
  };
  std::vector<Row> rows;
  int InsertItem(const std::string& t) override {
    // Rows are only appended, so the index returned here stays valid for the setters, which don't
    // check their range.
    rows.emplace_back();
    rows.back().text[0] = t;
    return static_cast<int>(rows.size()) - 1;
  }
  void SetItemText(int r, int c, const std::string& t) override { rows[r].text[c] = t; }
  void SetItemData(int r, const std::string* k) override { rows[r].key = k; }
  void SetItemGroup(int r) override { rows[r].group = true; }
};

class DrivePlaylist : public ::testing::Test {
 protected:
  // Builds a card of ten-second clips that falls into three drives: the normal clip and the event
  // at 10:30, the parking clip at 10:31, and the normal clip at 10:59.
  void SetUp() override {
    const struct {
      const char* folder;
      const char* tag;
      int minute, second;
    } clips[] = {{"NORMAL", "NOR", 30, 0},
                 {"EVENT", "EVT", 30, 12},
                 {"PARKING", "PAK", 31, 0},
                 {"NORMAL", "NOR", 59, 0}};
    for (const auto& c : clips) {
      fixtures::ClipSpec s = test::SmallClip(fixtures::Generation::kHeaderAtoms, 300);
      s.start = {2017, 1, 25, 10, c.minute, c.second};
      dir_.Mkdir(c.folder);
      ASSERT_TRUE(fixtures::WriteClip(
          dir_ / (std::string(c.folder) + "/" + fixtures::ClipFileName(s.start, c.tag, "0001")),
          s));
    }
    ASSERT_EQ(lib_.ScanRecorderFolders(dir_.path()), 1);
    ASSERT_EQ(lib_.clip_count(), 4);
    lib_.language_id = 1033;
    // Only the drive label has a translation here, so the tests see both a loaded text ("Trip 1")
    // and a built-in one ("Parking 2").
    lib_.string_loader = [](int id, std::uint16_t) {
      return id == drive_text::kDriveLabel ? std::string("Trip %s") : std::string();
    };
    book_ = BuildDriveBook(lib_, true);
    ASSERT_EQ(book_.drives.size(), 3u);
  }
  test::TempDir dir_;
  DataDirStruct lib_;
  DriveBook book_;
};

TEST_F(DrivePlaylist, HeaderRowsThenTheirClipsInTimeOrder) {
  Rows rows;
  std::vector<int> row_drive;
  std::vector<char> headers;
  // Seven rows are three headers plus four clips.
  EXPECT_EQ(FillDrivePlaylist(lib_, book_, &rows, KIND_ALL, &row_drive, &headers), 7);
  ASSERT_EQ(rows.rows.size(), 7u);
  // The label fills the first two columns. The drive ends at 10:30:22, so both ends of its span
  // show the same minute.
  const std::vector<std::string> first = {"Trip 1", "Trip 1", "2017-01-25 10:30 - 10:30",
                                          DriveLengthText(lib_, book_.drives[0])};
  EXPECT_EQ(rows.rows[0].text, first);
  EXPECT_NE(first[3].find(" km"), std::string::npos);
  EXPECT_TRUE(rows.rows[0].group);
  EXPECT_EQ(rows.rows[0].key, nullptr);
  // Keys hold the name in lower case, although the file was written with the tag NOR.
  EXPECT_NE(rows.rows[1].key->find("103000_nor"), std::string::npos);
  EXPECT_NE(rows.rows[2].key->find("103012_evt"), std::string::npos);
  // Parking falls back to the built-in label; its length is the time recorded.
  EXPECT_EQ(rows.rows[3].text[1], "Parking 2");
  EXPECT_EQ(rows.rows[3].text[3], "0:10");
  EXPECT_NE(rows.rows[4].key->find("103100_pak"), std::string::npos);
  EXPECT_EQ(rows.rows[5].text[1], "Trip 3");
  // These are indexes into book_.drives and count from 0, while the labels count from 1.
  EXPECT_EQ(row_drive, (std::vector<int>{0, 0, 0, 1, 1, 2, 2}));
  EXPECT_EQ(headers, (std::vector<char>{1, 0, 0, 1, 0, 1, 0}));
  for (const auto& r : rows.rows) EXPECT_EQ(r.group, r.key == nullptr);
  // The clip rows are the library's own: the key refers to the listed clip.
  EXPECT_EQ(lib_.clips().count(*rows.rows[6].key), 1u);
}

TEST_F(DrivePlaylist, KindFilterKeepsOnlyDrivesWithSuchClips) {
  Rows rows;
  std::vector<int> row_drive;
  // Only the first drive holds an event, which leaves its header and that one clip. The headers
  // output may be null.
  FillDrivePlaylist(lib_, book_, &rows, KIND_EVENT, &row_drive, nullptr);
  ASSERT_EQ(rows.rows.size(), 2u);
  EXPECT_EQ(rows.rows[0].text[1], "Trip 1");
  EXPECT_NE(rows.rows[1].key->find("_evt_"), std::string::npos);
  EXPECT_EQ(row_drive, (std::vector<int>{0, 0}));
}

TEST_F(DrivePlaylist, UnreadDrivesShowNoLengthYet) {
  // Built with false, the book still has its drives and header rows, but the length column stays
  // blank.
  DriveBook names_only = BuildDriveBook(lib_, false);
  Rows rows;
  FillDrivePlaylist(lib_, names_only, &rows, KIND_ALL, nullptr, nullptr);
  EXPECT_EQ(rows.rows[0].text[3], "");
  EXPECT_EQ(DriveFiguresText(lib_, book_.drives[1]), "recorded 0:10 · events 0");
}

}  // namespace
}  // namespace kavrin
