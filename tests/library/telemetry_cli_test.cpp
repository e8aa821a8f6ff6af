// kavrin-cli telemetry and export, and what GPSBabel makes of the same data.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "library/telemetry_parse.h"
#include "tests/library/test_support.h"

namespace kavrin {
namespace {

using fixtures::Bytes;
using fixtures::Generation;
using nlohmann::json;
using test::TempDir;

using test::Cli;

std::string Clip(const TempDir& dir, const std::string& rel, fixtures::ClipSpec spec) {
  // The clip may lie several folders deep, so its parent folders are created first.
  test::fs::create_directories(test::fs::path(dir / rel).parent_path());
  EXPECT_TRUE(fixtures::WriteClip(dir / rel, spec));
  return dir / rel;
}

fixtures::ClipSpec Moving(Generation g, int frames, double offset) {
  fixtures::ClipSpec s = test::SmallClip(g, frames);
  s.drive_offset = offset;
  return s;
}

struct Point {
  double lat, lon;
};

// "lat, lon, name" lines of GPSBabel's csv output.
std::vector<Point> CsvPoints(const std::string& out) {
  std::vector<Point> pts;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    Point p;
    // Just the two leading numbers are read and the rest of the line is ignored. Lines that do not
    // start with two numbers are skipped.
    if (std::sscanf(line.c_str(), "%lf, %lf", &p.lat, &p.lon) == 2) pts.push_back(p);
  }
  return pts;
}

// lat/lon attributes of every <trkpt> in a GPX text.
std::vector<Point> GpxPoints(const std::string& gpx) {
  std::vector<Point> pts;
  // The pattern expects lat before lon and plain decimals; a coordinate with an exponent would not
  // match. A point missed this way shows up in the callers' count checks.
  std::regex re("<trkpt lat=\"([-0-9.]+)\" lon=\"([-0-9.]+)\"");
  for (auto it = std::sregex_iterator(gpx.begin(), gpx.end(), re); it != std::sregex_iterator();
       ++it)
    pts.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
  return pts;
}

TEST(CliTelemetry, FixesAndSamplesAsJson) {
  TempDir dir;
  std::string p =
      Clip(dir, "2017_0125_103000_NOR_0001.AVI", Moving(Generation::kHeaderAtoms, 60, 30));
  auto r = Cli("telemetry --json " + test::Quote(p));
  ASSERT_EQ(r.status, 0);
  json j = json::parse(r.out);
  // Sixty frames at 30 per second last 2 s. One fix per second gives 2 fixes, and 10 sensor
  // samples per second give the 20 expected below.
  ASSERT_EQ(j["fixes"].size(), 2u);
  const json& f = j["fixes"][1];
  EXPECT_EQ(f["status"], "A");
  EXPECT_EQ(f["is_rmc"], 1);
  EXPECT_EQ(f["filled"], 0);
  EXPECT_EQ(f["year"], 2017);
  // The fix carries UTC: the clip name says 10:30, nine hours ahead of 01:30. Entry 1 is the
  // second fix, hence second 1.
  EXPECT_EQ(f["hour"], 1);
  EXPECT_EQ(f["second"], 1);
  EXPECT_GT(f["speed"].get<double>(), 1);
  EXPECT_NEAR(f["latitude"].get<double>(), 37.57, 0.02);
  ASSERT_EQ(j["samples"].size(), 20u);
  EXPECT_TRUE(j["samples"][0].contains("z"));
  EXPECT_EQ(j["total_frames"], 60);

  auto text = Cli("telemetry " + test::Quote(p));
  ASSERT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("fixes: 2"), std::string::npos);
  EXPECT_NE(text.out.find("samples: 20"), std::string::npos);
}

// The command is given the rear file, yet the result must name the front file and hold its fixes.
TEST(CliTelemetry, MovPairReadsTheFrontFile) {
  TempDir dir;
  fixtures::MovSpec spec;
  spec.clip = test::SmallClip(Generation::kHeaderAtoms, 40);
  std::string front, rear;
  ASSERT_TRUE(fixtures::WriteMovPair(dir.path(), spec, "NOR", &front, &rear));
  auto r = Cli("telemetry --json " + test::Quote(rear));
  ASSERT_EQ(r.status, 0);  // the diagnostic lines stay off the JSON
  json j = json::parse(r.out);
  EXPECT_EQ(j["front_path"], front);
  EXPECT_EQ(j["total_frames"], 40);
  EXPECT_EQ(j["fixes"].size(), 2u);
  // Fixes from this pair have year 0, unlike the AVI clip above, whose fixes give 2017.
  EXPECT_EQ(j["fixes"][0]["year"], 0);
}

// Status 1 means the input could not be used: a three-byte file, a missing file or a folder.
// Status 2 means the command line itself lacks its argument.
TEST(CliTelemetry, ExitStatuses) {
  TempDir dir;
  ASSERT_TRUE(fixtures::WriteFileBytes(dir / "2017_0125_103000_NOR_0001.AVI", Bytes{1, 2, 3}));
  EXPECT_EQ(Cli("telemetry " + test::Quote(dir / "2017_0125_103000_NOR_0001.AVI")).status, 1);
  EXPECT_EQ(Cli("telemetry " + test::Quote(dir / "missing.AVI")).status, 1);
  EXPECT_EQ(Cli("telemetry " + test::Quote(dir.path())).status, 1);
  EXPECT_EQ(Cli("telemetry").status, 2);
}

// The counts in the tests below follow from these three clips. At 30 frames per second they last 5
// s, 4 s and 2 s, and the first two give 5 and 4 positions. Changing a frame count here means
// changing those numbers too.
class Export : public ::testing::Test {
 protected:
  void SetUp() override {
    // A card with one clip of each generation and a parked clip without movement.
    Clip(dir_, "card/NORMAL/2017_0125_103000_NOR_0001.AVI",
         Moving(Generation::kTextStream, 150, 20));
    fixtures::ClipSpec event = Moving(Generation::kHeaderAtoms, 120, 200);
    // The start time matches the clip's name, and the GPX test relies on it: 10:35:03 local time
    // appears there as 01:35:03Z.
    event.start = fixtures::StartTime{2017, 1, 25, 10, 35, 0};
    Clip(dir_, "card/EVENT/2017_0125_103500_EVT_0001.AVI", event);
    fixtures::ClipSpec gap = Moving(Generation::kTextStream, 60, 400);
    gap.text.gps = false;  // no position at all
    Clip(dir_, "card/NORMAL/2017_0125_104000_NOR_0001.AVI", gap);
  }
  // Exports the whole card to out.<format> in the temporary folder and returns the text. The GPX
  // and KML tests hand that same file to GPSBabel afterwards, so it must stay in place.
  std::string Export_(const std::string& format) {
    std::string out = dir_ / ("out." + format);
    auto r = Cli("export --format " + format + " -o " + test::Quote(out) + " " +
                 test::Quote(dir_ / "card"));
    EXPECT_EQ(r.status, 0);
    if (format != "csv") {  // every XML export is well-formed
      auto lint = test::Run("xmllint --noout " + test::Quote(out) + " 2>&1");
      EXPECT_EQ(lint.status, 0) << lint.out;
    }
    std::string text;
    for (auto c : fixtures::ReadFileBytes(out)) text.push_back(static_cast<char>(c));
    return text;
  }
  TempDir dir_;
};

TEST_F(Export, GpxThatGpsBabelReadsBack) {
  const std::string gpx = Export_("gpx");
  EXPECT_NE(gpx.find("<gpx version=\"1.1\""), std::string::npos);
  // One track per clip, in key order; the clip without positions has an empty segment.
  std::regex trk("<trk>\n<name>([^<]+)</name>");
  std::vector<std::string> names;
  for (auto it = std::sregex_iterator(gpx.begin(), gpx.end(), trk); it != std::sregex_iterator();
       ++it)
    names.push_back((*it)[1]);
  EXPECT_EQ(names, (std::vector<std::string>{"2017_0125_103000_NOR_0001.AVI",
                                             "2017_0125_103500_EVT_0001.AVI",
                                             "2017_0125_104000_NOR_0001.AVI"}));
  const std::vector<Point> ours = GpxPoints(gpx);
  ASSERT_EQ(ours.size(), 5u + 4u);
  // Text-stream times come from the name; NMEA fixes carry UTC.
  EXPECT_NE(gpx.find("<time>2017-01-25T10:30:04</time>"), std::string::npos);
  // This is the fourth fix of the event clip, 3 s after its start. The Z marks UTC, while the time
  // taken from a file name above has none.
  EXPECT_NE(gpx.find("<time>2017-01-25T01:35:03Z</time>"), std::string::npos);

  const std::string path = dir_ / "out.gpx";
  auto csv = test::Run("gpsbabel -i gpx -f " + test::Quote(path) + " -o csv -F -");
  ASSERT_EQ(csv.status, 0);
  std::vector<Point> back = CsvPoints(csv.out);
  ASSERT_EQ(back.size(), ours.size());
  // Rounding to five decimals moves a value by at most 5e-6 degrees; the small excess in the limit
  // leaves room for floating-point error.
  for (size_t i = 0; i < ours.size(); ++i) {  // GPSBabel's csv prints five decimals
    EXPECT_NEAR(back[i].lat, ours[i].lat, 5.1e-6) << i;
    EXPECT_NEAR(back[i].lon, ours[i].lon, 5.1e-6) << i;
  }
  auto full = test::Run("gpsbabel -i gpx -f " + test::Quote(path) + " -o gpx,gpxver=1.1 -F -");
  ASSERT_EQ(full.status, 0);
  std::vector<Point> exact = GpxPoints(full.out);
  ASSERT_EQ(exact.size(), ours.size());
  // GPX output keeps more decimals than csv, so this round trip is held to a much tighter limit.
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_NEAR(exact[i].lat, ours[i].lat, 1e-8) << i;
    EXPECT_NEAR(exact[i].lon, ours[i].lon, 1e-8) << i;
  }
  // The speed extension is understood as well.
  EXPECT_NE(full.out.find("<gpxtpx:speed>"), std::string::npos);
}

TEST_F(Export, KmlLinesPerClip) {
  const std::string kml = Export_("kml");
  std::regex line("<LineString><tessellate>1</tessellate><coordinates>([^<]*)</coordinates>");
  std::vector<std::string> lines;
  for (auto it = std::sregex_iterator(kml.begin(), kml.end(), line); it != std::sregex_iterator();
       ++it)
    lines.push_back((*it)[1]);
  ASSERT_EQ(lines.size(), 2u);  // the clip without positions has none
  double lon, lat, alt;
  // KML puts longitude before latitude, the reverse of the GPX and csv helpers above.
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%lf,%lf,%lf", &lon, &lat, &alt), 3);
  EXPECT_NEAR(lat, 37.57, 0.02);
  EXPECT_NEAR(lon, 126.98, 0.03);
  // Points are separated by single spaces, so five points give four spaces; a trailing space would
  // break this count.
  EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ' '), 4);  // five points
  auto check = test::Run("gpsbabel -i kml -f " + test::Quote(dir_ / "out.kml") + " -o csv -F -");
  EXPECT_EQ(check.status, 0);
  // Both lines together: 5 points from the first clip and 4 from the event clip.
  EXPECT_EQ(CsvPoints(check.out).size(), 9u);
}

TEST_F(Export, CsvOfTheSensorSamples) {
  const std::string csv = Export_("csv");
  std::istringstream in(csv);
  std::string header, line;
  std::getline(in, header);
  EXPECT_EQ(header, "clip,index,time_s,x,y,z");
  std::map<std::string, int> rows;
  std::map<std::string, std::string> last;
  while (std::getline(in, line)) {
    std::string clip = line.substr(0, line.find(','));
    ++rows[clip];
    // Each row replaces the one before, so the clip's final row remains. For 150 rows that is
    // index 149, at 149 / 30 = 4.967 s.
    last[clip] = line;
  }
  EXPECT_EQ(rows["2017_0125_103000_NOR_0001.AVI"], 150);  // a sample per frame
  EXPECT_EQ(rows["2017_0125_103500_EVT_0001.AVI"], 40);   // 10 per second over 4 s
  EXPECT_EQ(rows["2017_0125_104000_NOR_0001.AVI"], 60);
  // Time offsets: frame by frame for the text stream, spread over the clip for "strd".
  EXPECT_EQ(
      last["2017_0125_103000_NOR_0001.AVI"].rfind("2017_0125_103000_NOR_0001.AVI,149,4.967,", 0),
      0u);
  // Here 40 samples are spread over 4 s, 0.1 s apart, so index 39 falls at 3.900 s. A result of 0
  // from rfind with start 0 means the row begins with this text.
  EXPECT_EQ(
      last["2017_0125_103500_EVT_0001.AVI"].rfind("2017_0125_103500_EVT_0001.AVI,39,3.900,", 0),
      0u);
}

// Without -o the export goes to standard output. A missing input or an output that cannot be
// created gives status 1; an unknown or absent format gives status 2.
TEST_F(Export, SingleClipAndFailures) {
  auto one =
      Cli("export --format gpx " + test::Quote(dir_ / "card/EVENT/2017_0125_103500_EVT_0001.AVI"));
  ASSERT_EQ(one.status, 0);
  EXPECT_EQ(GpxPoints(one.out).size(), 4u);
  EXPECT_EQ(Cli("export --format gpx " + test::Quote(dir_ / "missing")).status, 1);
  EXPECT_EQ(
      Cli("export --format gpx -o /nonexistent/dir/out.gpx " + test::Quote(dir_ / "card")).status,
      1);
  EXPECT_EQ(Cli("export --format shp " + test::Quote(dir_ / "card")).status, 2);
  EXPECT_EQ(Cli("export " + test::Quote(dir_ / "card")).status, 2);
}

// Degrees from "ddmm.mmmm" and "dddmm.mmmm" agree with GPSBabel's NMEA reader.
TEST(NmeaAgainstGpsBabel, SameCoordinatesToAMicrodegree) {
  std::vector<fixtures::TrackPoint> points;
  // The values sit at the edges of the degree and minute format. For -0.5 the degree field is
  // zero, so the sign rests on the hemisphere letter alone. 59.99999 has 59.9994 minutes, just
  // short of the next degree, and 0.0000017 degrees is about 0.0001 minutes, one step of the
  // fourth decimal.
  for (double lat : {37.5665, -33.8688, 0.0000017, 59.99999, -0.5, 89.9999})
    for (double lon : {126.978, -0.12776, 179.99999, -179.5, 3.0e-6})
      points.push_back(fixtures::TrackPoint{lat, lon, 12.0, 90, true});
  std::string nmea;
  std::vector<std::string> sentences;
  fixtures::StartTime t{2017, 1, 25, 1, 30, 0};
  // Each point is one second later than the one before, so no two sentences share a time.
  for (size_t i = 0; i < points.size(); ++i) {
    sentences.push_back(
        fixtures::NmeaRmc(fixtures::AddSeconds(t, static_cast<long>(i)), points[i]));
    nmea += sentences.back() + "\r\n";
  }
  TempDir dir;
  ASSERT_TRUE(fixtures::WriteFileBytes(dir / "track.nmea", Bytes(nmea.begin(), nmea.end())));
  auto r = test::Run("gpsbabel -i nmea -f " + test::Quote(dir / "track.nmea") + " -o gpx -F -");
  ASSERT_EQ(r.status, 0);
  std::vector<Point> theirs = GpxPoints(r.out);
  // Results are compared by index, so GPSBabel must return one point for each sentence.
  ASSERT_EQ(theirs.size(), sentences.size());
  for (size_t i = 0; i < sentences.size(); ++i) {
    // A new fix for each sentence keeps values of the previous one from hiding a field that was
    // not parsed.
    GpsFix f;
    ASSERT_GE(ParseNmeaSentence(sentences[i], &f, true), 7);
    EXPECT_NEAR(f.latitude, theirs[i].lat, 1e-6) << sentences[i];
    EXPECT_NEAR(f.longitude, theirs[i].lon, 1e-6) << sentences[i];
  }
}

}  // namespace
}  // namespace kavrin
