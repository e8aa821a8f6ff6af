/*
 * Checks the rules that read a recording's path: whether it names a clip, its container, kind and
 * start time, the name a repaired file gets and the front file of a MOV pair. The path functions
 * are given plain text, so the files named need not exist, and the tests share no state. The later
 * tests cover the texts shown for a clip, its duration and kind label, and one of them reads
 * string tables from disk to compare the built-in labels with.
 */
#include "library/clip_name.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <map>

namespace kavrin {
namespace {

// container and kind are compared only when clip is true; the rows for refused names fill them
// with 0.
struct NameCase {
  const char* path;
  bool clip;
  int container;
  int kind;
};

class ClipNameRules : public ::testing::TestWithParam<NameCase> {};

TEST_P(ClipNameRules, DecidesClipContainerAndKind) {
  const NameCase& c = GetParam();
  ClipName n;
  ASSERT_EQ(ParseClipName(c.path, &n), c.clip) << c.path;
  if (c.clip) {
    EXPECT_EQ(n.container, c.container);
    EXPECT_EQ(n.kind, c.kind);
  }
}

// An AVI name must have exactly 29 characters and a MOV name 30, folder not counted. Digits are
// read by position and checked against upper limits, so month 0 and 31 February pass, and an x
// passes for a separator. Of several tags NOR wins over EVT, EVT over MAN, MAN over PAK and PAK
// over EVP, so EVT_NOR1 is normal. EVP alone means event, and a tag in the folder's name does not
// count.
INSTANTIATE_TEST_SUITE_P(
    Names, ClipNameRules,
    ::testing::Values(
        NameCase{"/c/NORMAL/2017_0125_103000_NOR_0001.AVI", true, CONTAINER_AVI, KIND_NORMAL},
        NameCase{"/c/NORMAL/2017_0125_103000_nor_0001.avi", true, CONTAINER_AVI, KIND_NORMAL},
        NameCase{"/c/2017_0125_103000_NOR_001.AVI", false, 0, 0},    // 28 characters
        NameCase{"/c/2017_0125_103000_NOR_00001.AVI", false, 0, 0},  // 30 characters
        NameCase{"/c/2017_0125_103000_NOR_00001.MOV", true, CONTAINER_MOV, KIND_NORMAL},
        NameCase{"/c/2017_0125_103000_NOR_0001.MOV", false, 0, 0},  // 29 for MOV
        NameCase{"/c/2017_0125_103000_NOR_000001.MOV", false, 0, 0},
        NameCase{"/c/2017_1325_103000_NOR_0001.AVI", false, 0, 0},  // month 13
        NameCase{"/c/2017_0125_243000_NOR_0001.AVI", false, 0, 0},  // hour 24
        NameCase{"/c/2017_0125_106000_NOR_0001.AVI", false, 0, 0},  // minute 60
        NameCase{"/c/2017_0125_103060_NOR_0001.AVI", false, 0, 0},  // second 60
        NameCase{"/c/2017_0132_103000_NOR_0001.AVI", false, 0, 0},  // day 32
        NameCase{"/c/2017_0000_103000_NOR_0001.AVI", true, CONTAINER_AVI, KIND_NORMAL},
        NameCase{"/c/2017_0231_235959_NOR_0001.AVI", true, CONTAINER_AVI, KIND_NORMAL},
        NameCase{"/c/2017_01x5_103000_NOR_0001.AVI", false, 0, 0},  // separator in a digit place
        NameCase{"/c/2017x0125x103000_NOR_0001.AVI", true, CONTAINER_AVI, KIND_NORMAL},
        NameCase{"/c/201a_0125_103000_NOR_0001.AVI", false, 0, 0},
        NameCase{"/c/2017_0125_10300 _NOR_0001.AVI", false, 0, 0},
        NameCase{"/c/2017_0125_103000_EVT_NOR1.AVI", true, CONTAINER_AVI, KIND_NORMAL},
        NameCase{"/c/2017_0125_103000_MAN_EVT1.AVI", true, CONTAINER_AVI, KIND_EVENT},
        NameCase{"/c/2017_0125_103000_PAK_MAN1.AVI", true, CONTAINER_AVI, KIND_MANUAL},
        NameCase{"/c/2017_0125_103000_EVP_PAK1.AVI", true, CONTAINER_AVI, KIND_PARKING},
        NameCase{"/c/2017_0125_103000_EVP_0001.AVI", true, CONTAINER_AVI, KIND_EVENT},
        NameCase{"/c/EVENT/2017_0125_103000_XYZ_0001.AVI", false, 0, 0},  // no tag
        NameCase{"/c/EVENT/2017_0125_103000_NOR_0001.AVI", true, CONTAINER_AVI, KIND_NORMAL},
        NameCase{"/c/2017_0125_103000_NOR_.AVI.bak", true, CONTAINER_AVI, KIND_NORMAL},
        NameCase{"/c/2017_0125_103000_NOR_0001.MP4", false, 0, 0},
        NameCase{"2017_0125_103000_NOR_0001.AVI", false, 0, 0},  // no folder separator
        NameCase{"/c/", false, 0, 0}));

TEST(ClipName, StartTimeFromName) {
  ClipName n;
  ASSERT_TRUE(ParseClipName("/x/2019_1231_235958_MAN_0001.AVI", &n));
  EXPECT_EQ(StartTimeText(n.year, n.month, n.day, n.hour, n.minute, n.second),
            "2019-12-31 23:59:58");
}

TEST(ClipName, InterruptedMarkIsCaseSensitiveAndInTheFileName) {
  EXPECT_TRUE(IsInterruptedName("/c/NORMAL/2017_0125_103000_NOR_EXIT.AVI"));
  EXPECT_FALSE(IsInterruptedName("/c/NORMAL/2017_0125_103000_NOR_exit.AVI"));
  EXPECT_FALSE(IsInterruptedName("/c/OLD_EXIT/2017_0125_103000_NOR_0001.AVI"));
  EXPECT_EQ(RepairedName("/c/NORMAL/2017_0125_103000_NOR_EXIT.AVI"),
            "/c/NORMAL/2017_0125_103000_NOR_RCVR.AVI");
  // A folder name with the mark never moves the file elsewhere.
  EXPECT_EQ(RepairedName("/c/X_EXIT/2017_0125_103000_EVT_EXIT.AVI"),
            "/c/X_EXIT/2017_0125_103000_EVT_RCVR.AVI");
  // Without the mark in the file name itself there is no repaired name, and the result is empty.
  EXPECT_EQ(RepairedName("/c/X_EXIT/2017_0125_103000_EVT_0001.AVI"), "");
}

// The rear file's number ends in 2 and the front file's in 1. The function changes the last 2 of
// the path wherever it stands, so a front file's path can give another day, 0125 becoming 0115. A
// path without a 2 gives an empty string.
TEST(ClipName, MovPartnerReplacesTheLastTwo) {
  EXPECT_EQ(MovPartnerPath("/c/NORMAL/2017_0125_103000_NOR_00002.MOV"),
            "/c/NORMAL/2017_0125_103000_NOR_00001.MOV");
  // The last "2" of the whole path, wherever it is.
  EXPECT_EQ(MovPartnerPath("/c/2017_0125_103000_NOR_00001.MOV"),
            "/c/2017_0115_103000_NOR_00001.MOV");
  EXPECT_EQ(MovPartnerPath("/c/1999_0101_103000_NOR_00001.MOV"), "");
}

// Seconds are frames divided by rate, rounded down: 1799 / 30 gives 59. For AVI a rate of zero or
// less gives --:--, as do a negative frame count and the NO_DURATION flag, while zero frames is a
// valid 00:00. Minutes run on past an hour: 324000 / 30 is 10800 seconds, or 180 minutes.
TEST(ClipName, DurationTexts) {
  struct {
    int flags, frames, container, rate;
    const char* text;
  } cases[] = {
      {KIND_NORMAL, 1800, CONTAINER_AVI, 30, "01:00"},
      {KIND_NORMAL, 1799, CONTAINER_AVI, 30, "00:59"},
      {KIND_NORMAL, 1500, CONTAINER_AVI, 25, "01:00"},
      {KIND_NORMAL | NO_DURATION, 1800, CONTAINER_AVI, 30, "--:--"},
      {KIND_NORMAL, 1800, CONTAINER_AVI, 0, "--:--"},
      {KIND_NORMAL, -1, CONTAINER_AVI, 30, "--:--"},
      {KIND_NORMAL, 1800, CONTAINER_MOV, 0, "01:00"},      // MOV divides by 30
      {KIND_NORMAL, 324000, CONTAINER_AVI, 30, "180:00"},  // minutes are not limited
      {KIND_NORMAL, 0, CONTAINER_AVI, 30, "00:00"},
      // dwRate/dwScale = 0xFFFFFFFF reads as -1 frames per second.
      {KIND_NORMAL, 8, CONTAINER_AVI, -1, "--:--"},
      {KIND_NORMAL, 1800, CONTAINER_AVI, INT_MIN, "--:--"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DurationText(c.flags, c.frames, c.container, c.rate), c.text)
        << c.frames << " frames at " << c.rate;
}

// When both kinds are set, event comes before manual. NO_DURATION is not a kind: it changes
// nothing beside one and gives 0 when it stands alone.
TEST(ClipName, KindLabelsFollowTheFirstBit) {
  EXPECT_EQ(KindLabelStringId(KIND_NORMAL), 165);
  EXPECT_EQ(KindLabelStringId(KIND_EVENT | NO_DURATION), 166);
  EXPECT_EQ(KindLabelStringId(KIND_MANUAL), 167);
  EXPECT_EQ(KindLabelStringId(KIND_PARKING), 204);
  EXPECT_EQ(KindLabelStringId(KIND_EVENT | KIND_MANUAL), 166);
  EXPECT_EQ(KindLabelStringId(NO_DURATION), 0);
  EXPECT_STREQ(KindCountLabel(KIND_EVENT), "이벤트");
  EXPECT_STREQ(KindName(KIND_PARKING), "parking");
}

// The built-in labels, used when the resource library lacks one, say what the library's
// own string tables say in that language.
TEST(ClipName, KindLabelFallbacksMatchTheStringTables) {
  const int kinds[] = {KIND_NORMAL, KIND_EVENT, KIND_MANUAL, KIND_PARKING};
  for (int language : {1033, 1041, 1042, 1049}) {
    SCOPED_TRACE(language);
    std::ifstream tsv(std::string(KAVRIN_STRINGS_DIR) + "/" + std::to_string(language) + ".tsv");
    ASSERT_TRUE(tsv.good());
    std::map<int, std::string> strings;
    for (std::string line; std::getline(tsv, line);) {
      // Each entry is an id, a tab and the text, and atoi stops at the tab. Lines without a tab
      // are passed over.
      size_t tab = line.find('\t');
      if (tab != std::string::npos) strings[std::atoi(line.c_str())] = line.substr(tab + 1);
    }
    // at() throws for an id the table does not have, so a lost entry fails the test instead of
    // being compared as an empty text.
    for (int kind : kinds)
      EXPECT_EQ(KindLabelText(kind, static_cast<std::uint16_t>(language)),
                strings.at(KindLabelStringId(kind)));
  }
  EXPECT_STREQ(KindLabelText(KIND_EVENT, 9999), "Event");  // a language without labels
  EXPECT_STREQ(KindLabelText(NO_DURATION, 1033), "");
}

}  // namespace
}  // namespace kavrin
