// kavrin-cli drives on a generated card: which clips form which drive, and figures that agree
// with the drive the files were generated from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/library/test_support.h"

namespace kavrin {
namespace {

using fixtures::Generation;
using nlohmann::json;
using test::TempDir;

// Standard error is dropped so that the output can be parsed as it stands. The arguments pass
// through a shell, so callers must quote paths.
test::CommandResult Cli(const std::string& args) {
  return test::Run(std::string(KAVRIN_CLI) + " " + args + " 2>/dev/null");
}

struct CardClip {
  const char* folder;
  const char* tag;
  int hour, minute, second;
  Generation generation;
  // Points at a member of the fixture; `offset` is the second of that drive at which the clip
  // begins.
  const fixtures::Drive* drive;
  double offset;
};

class DrivesCli : public ::testing::Test {
 protected:
  void SetUp() override {
    city_ = fixtures::Drive::City(600, {15});
    parked_ = fixtures::Drive::Parked({37.55, 126.97}, 600, {5});
    // Offsets follow the clock within the first drive: the event starts at 10:30:12 with offset
    // 12, so it records the same movement as the continuous clip it overlaps (10:30:10 to
    // 10:30:20).
    const CardClip clips[] = {
        {"NORMAL", "NOR", 10, 30, 0, Generation::kHeaderAtoms, &city_, 0},
        {"NORMAL", "NOR", 10, 30, 10, Generation::kTextStream, &city_, 10},
        {"EVENT", "EVT", 10, 30, 12, Generation::kHeaderAtoms, &city_, 12},
        {"PARKING", "PAK", 10, 31, 0, Generation::kHeaderAtoms, &parked_, 0},
        {"EVENT_P", "EVP", 10, 50, 0, Generation::kHeaderAtoms, &parked_, 100},
        {"NORMAL", "NOR", 11, 0, 0, Generation::kHeaderAtoms, &city_, 200},
    };
    for (const CardClip& c : clips) {
      // 300 frames make a clip of ten seconds, on which the end times and recorded lengths
      // expected below depend.
      fixtures::ClipSpec s = test::SmallClip(c.generation, 300);
      s.start = {2017, 1, 25, c.hour, c.minute, c.second};
      s.drive = c.drive;
      s.drive_offset = c.offset;
      dir_.Mkdir(c.folder);
      std::string name = fixtures::ClipFileName(s.start, c.tag, "0001");
      ASSERT_TRUE(fixtures::WriteClip(dir_ / (std::string(c.folder) + "/" + name), s));
    }
    // A folder without clips must not disturb the scan or add a drive.
    for (const char* f : {"MANUAL"}) dir_.Mkdir(f);
  }
  TempDir dir_;
  // Placeholders that let the members be constructed; SetUp replaces both before a clip is written
  // from them.
  fixtures::Drive city_ = fixtures::Drive::City(1, {});
  fixtures::Drive parked_ = fixtures::Drive::City(1, {});
};

TEST_F(DrivesCli, GroupsAndFiguresAsJson) {
  auto r = Cli("drives --json " + test::Quote(dir_.path()));
  ASSERT_EQ(r.status, 0);
  json j = json::parse(r.out);
  ASSERT_EQ(j["drives"].size(), 3u) << r.out;
  const json& first = j["drives"][0];
  EXPECT_EQ(first["number"], 1);
  EXPECT_FALSE(first["parking"].get<bool>());
  EXPECT_EQ(first["start"], "2017-01-25 10:30:00");
  EXPECT_EQ(first["end"], "2017-01-25 10:30:22");
  // Time covered, not the sum of the clips: the continuous clips cover seconds 0 to 20 and the
  // event 12 to 22, which gives 22 and not 30.
  EXPECT_DOUBLE_EQ(first["recorded_seconds"].get<double>(), 22);
  EXPECT_EQ(first["event_count"], 1);
  ASSERT_EQ(first["clips"].size(), 3u);
  EXPECT_NE(first["clips"][0].get<std::string>().find("103000_nor"), std::string::npos);
  // Fixes at seconds 0 … 21 of the generated drive.
  const double driven = city_.DistanceAt(21) - city_.DistanceAt(0);
  // Makes sure the generated drive really moves, since the tolerance below is a share of this
  // distance and would shrink to nothing with it.
  ASSERT_GT(driven, 50);
  EXPECT_NEAR(first["distance_m"].get<double>(), driven, driven * 0.05);
  double fastest = 0;
  // Looks at whole seconds only, because the fixes come once a second and a peak between two of
  // them could not be reported.
  for (int t = 0; t <= 21; ++t) fastest = std::max(fastest, city_.At(t).speed_kmh);
  EXPECT_NEAR(first["max_speed_kmh"].get<double>(), fastest, 1.5);
  EXPECT_GT(first["moving_seconds"].get<double>(), 0);
  // 22 fixes have 21 intervals between them, so the moving time can't exceed 21 seconds.
  EXPECT_LE(first["moving_seconds"].get<double>(), 21);

  const json& parking = j["drives"][1];
  EXPECT_TRUE(parking["parking"].get<bool>());
  EXPECT_EQ(parking["clips"].size(), 2u);  // the parking event 19 minutes later joins it
  // The EVP clip counts as an event even though it belongs to a parking group.
  EXPECT_EQ(parking["event_count"], 1);
  EXPECT_LT(parking["distance_m"].get<double>(), 1);

  const json& last = j["drives"][2];
  EXPECT_FALSE(last["parking"].get<bool>());
  EXPECT_EQ(last["start"], "2017-01-25 11:00:00");
  EXPECT_EQ(last["clips"].size(), 1u);
}

TEST_F(DrivesCli, TextListsOneLinePerDrive) {
  auto r = Cli("drives " + test::Quote(dir_.path()));
  ASSERT_EQ(r.status, 0);
  // Exactly three line ends: the listing has no heading and no total.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);
  // rfind with position 0 can match only at the very start, so this checks a prefix.
  EXPECT_EQ(r.out.rfind("drive     1  2017-01-25 10:30:00 - 2017-01-25 10:30:22", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("parking   2"), std::string::npos);
  EXPECT_NE(Cli("drives " + test::Quote(dir_ / "nothing-here")).status, 0);
}

}  // namespace
}  // namespace kavrin

namespace kavrin {
namespace {

std::string ReadText(const std::string& path) {
  fixtures::Bytes b = fixtures::ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}
// Counts by moving on one character after each match, so overlapping matches would count too.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Lines of GPSBabel's csv output ("lat, lon, name").
int CsvPointCount(const std::string& out) {
  // Counts lines that begin with two numbers. The commands below merge GPSBabel's messages into
  // the output, and such lines are passed over here.
  int n = 0;
  double lat, lon;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (std::sscanf(line.c_str(), "%lf, %lf", &lat, &lon) == 2) ++n;
  return n;
}

TEST_F(DrivesCli, ExportOfADriveIsOneTrackWithASegmentPerClip) {
  json drives = json::parse(Cli("drives --json " + test::Quote(dir_.path())).out);
  // The count reported by the drives command is the yardstick for both exports, so listing and
  // export must agree on which fixes belong to the drive.
  const int fixes = drives["drives"][0]["fix_count"].get<int>();
  ASSERT_GT(fixes, 10);
  const std::string gpx = dir_ / "drive1.gpx", kml = dir_ / "drive1.kml";
  ASSERT_EQ(
      Cli("export " + test::Quote(dir_.path()) + " --drive 1 --format gpx -o " + test::Quote(gpx))
          .status,
      0);
  const std::string text = ReadText(gpx);
  // The closing bracket keeps "<trkseg>" and "<trkpt" from being counted as tracks.
  EXPECT_EQ(Count(text, "<trk>"), 1u);
  // Seconds 0–9 and 10–19 from the continuous clips; the event clip (seconds 12–21) adds only
  // the two seconds after them.
  EXPECT_EQ(Count(text, "<trkseg>"), 3u);
  const size_t last = text.rfind("<trkseg>");
  EXPECT_EQ(Count(text.substr(last), "<trkpt"), 2u);
  // A second program reads the file back, so the test needs gpsbabel installed. -t asks for
  // tracks, and "-F -" writes the points to standard output.
  auto babel = test::Run("gpsbabel -t -i gpx -f " + test::Quote(gpx) + " -o csv -F - 2>&1");
  ASSERT_EQ(babel.status, 0) << babel.out;
  EXPECT_EQ(CsvPointCount(babel.out), fixes);

  ASSERT_EQ(
      Cli("export " + test::Quote(dir_.path()) + " --drive 1 --format kml -o " + test::Quote(kml))
          .status,
      0);
  babel = test::Run("gpsbabel -t -i kml -f " + test::Quote(kml) + " -o csv -F - 2>&1");
  ASSERT_EQ(babel.status, 0) << babel.out;
  EXPECT_EQ(CsvPointCount(babel.out), fixes);

  // Samples of the drive's clips only: the parking and the later drive are left out.
  auto csv = Cli("export " + test::Quote(dir_.path()) + " --drive 1 --format csv");
  // Without -o the export goes to standard output, where the clip names keep their upper case,
  // unlike the keys in the JSON.
  ASSERT_EQ(csv.status, 0);
  EXPECT_NE(csv.out.find("103000_NOR"), std::string::npos);
  EXPECT_NE(csv.out.find("103012_EVT"), std::string::npos);
  EXPECT_EQ(csv.out.find("_PAK_"), std::string::npos);
  EXPECT_EQ(csv.out.find("110000_NOR"), std::string::npos);

  // Drives are numbered from 1 and the card has three, so 4 lies just past the end and 0 just
  // before the start.
  EXPECT_EQ(Cli("export " + test::Quote(dir_.path()) + " --drive 4 --format gpx").status, 1);
  EXPECT_NE(Cli("export " + test::Quote(dir_.path()) + " --drive 0 --format gpx").status, 0);
}

}  // namespace
}  // namespace kavrin
