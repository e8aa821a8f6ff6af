// Numbers, NMEA sentences, GPS records and text-stream lines.
#include "library/telemetry_parse.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>

#include "library/decimal.h"
#include "tests/fixtures/drive.h"
#include "tests/library/test_support.h"

namespace kavrin {
namespace {

using fixtures::Bytes;

// ParseDecimal skips leading spaces, takes the longest numeric prefix and ignores the rest, so
// "1,5" gives 1 and "  -3.25xyz" gives -3.25. With no number at the front, as in "+-2" or "", it
// gives 0, which a caller can't tell from a real zero. Out of range, "1e999" becomes HUGE_VAL and
// "1e-999" becomes 0.
TEST(Decimal, ReadsAsMuchOfANumberAsThereIs) {
  struct {
    const char* text;
    double value;
  } cases[] = {{"12.5", 12.5},
               {"  -3.25xyz", -3.25},
               {"+7", 7},
               {".5", 0.5},
               {"1e3", 1000},
               {"abc", 0},
               {"", 0},
               {"-", 0},
               {"3733.5000", 3733.5},
               {"1,5", 1},
               {"+-2", 0},
               {"0042", 42},
               {"1e999", HUGE_VAL},
               {"1e-999", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
  EXPECT_EQ(ParseInteger(" 2017-"), 2017);
  EXPECT_EQ(ParseInteger("-12"), -12);
  EXPECT_EQ(ParseInteger("x1"), 0);
  // Too many digits saturate at the largest 32-bit int instead of wrapping.
  EXPECT_EQ(ParseInteger("99999999999999"), 2147483647);
}

// Wraps a sentence body as "$body*HH", where HH is the XOR of the body's bytes in hex. The type
// comes from the body, so the GPGGA case uses it too. Output longer than 255 characters would be
// cut by snprintf.
std::string Rmc(const char* body) {
  unsigned sum = 0;
  // Without the unsigned cast a byte above 127 could be sign-extended where char is signed, and
  // the sum would no longer fit two hex digits.
  for (const char* c = body; *c; ++c) sum ^= static_cast<unsigned char>(*c);
  char out[256];
  std::snprintf(out, sizeof out, "$%s*%02X", body, sum);
  return out;
}

TEST(NmeaSentence, FieldsOfAnRmcSentence) {
  GpsFix f;
  int tokens = ParseNmeaSentence(
      Rmc("GPRMC,103000.000,A,3733.5000,S,12700.0000,E,12.5,87.5,250117,,,A"), &f, true);
  // Empty fields are not counted: this sentence has 13 comma-separated fields, two of them empty,
  // which leaves 11 tokens.
  EXPECT_EQ(tokens, 11);
  EXPECT_EQ(f.is_rmc, 1);
  EXPECT_EQ(f.status, 'A');
  // The input is degrees and minutes run together: 3733.5 is 37 degrees and 33.5 minutes, or
  // 37.558333, and S makes it negative.
  EXPECT_DOUBLE_EQ(f.latitude, -(37 + 33.5 / 60));
  EXPECT_DOUBLE_EQ(f.longitude, 127.0);
  EXPECT_DOUBLE_EQ(f.speed, 12.5);
  EXPECT_EQ((std::vector<int>{f.year, f.month, f.day, f.hour, f.minute, f.second}),
            (std::vector<int>{2017, 1, 25, 10, 30, 0}));

  GpsFix mov;
  // With the last argument false the date and time stay at zero, though the sentence carries both;
  // position and speed are still read.
  ParseNmeaSentence(Rmc("GPRMC,103000.000,A,3733.5000,N,12700.0000,W,12.5,87.5,250117,,,A"), &mov,
                    false);
  EXPECT_DOUBLE_EQ(mov.longitude, -127.0);
  EXPECT_EQ(mov.year + mov.month + mov.day + mov.hour + mov.minute + mov.second, 0);

  GpsFix lower;
  // Lower-case hemisphere letters count as well, and a sentence without a checksum is still read.
  // 0130 is 1 degree 30 minutes, so -1.5; 00030 is 30 minutes, so -0.5.
  ParseNmeaSentence("$GPRMC,1,A,0130.0000,s,00030.0000,w,0", &lower, false);
  EXPECT_DOUBLE_EQ(lower.latitude, -1.5);
  EXPECT_DOUBLE_EQ(lower.longitude, -0.5);
}

TEST(NmeaSentence, OtherAndShortSentences) {
  GpsFix gga;
  ParseNmeaSentence(Rmc("GPGGA,103000.000,3733.9900,N,12658.6800,E,1,08,1.0,38.0,M,,,,0000"), &gga,
                    true);
  EXPECT_EQ(gga.is_rmc, 0);

  GpsFix v;
  // Only five tokens are non-empty here, yet the status is stored, so a caller can see V even in a
  // short sentence.
  EXPECT_LT(ParseNmeaSentence(Rmc("GPRMC,103000.000,V,,,,,,,250117,,,N"), &v, true), 7);
  EXPECT_EQ(v.status, 'V');

  // An empty course moves the date one token forward: token 9 is then the mode field.
  GpsFix shifted;
  EXPECT_EQ(
      ParseNmeaSentence("$GPRMC,103000,A,3733.5,N,12700.0,E,1.0,,250117,,,A*00", &shifted, true),
      10);
  // The mode token "A*00" holds no digits, so each date part reads as 0 and the year is 2000 + 0.
  EXPECT_EQ(shifted.day, 0);
  EXPECT_EQ(shifted.year, 2000);

  GpsFix junk;  // non-digits where digits belong: lenient numbers, no failure
  // Fixed two-character groups are read leniently: "1a30b0" splits into "1a", "30", "b0" and gives
  // 1, 30, 0. In the same way "2x01y7" gives day 2, month 1 and year 2000 + 0. The "0" course
  // keeps the date at token 9.
  ParseNmeaSentence("$GPRMC,1a30b0,A,37x3.5,N,1z,E,fast,0,2x01y7", &junk, true);
  EXPECT_EQ(junk.hour, 1);
  EXPECT_EQ(junk.minute, 30);
  EXPECT_EQ(junk.day, 2);
  EXPECT_EQ(junk.month, 1);
  EXPECT_EQ(junk.year, 2000);
  EXPECT_DOUBLE_EQ(junk.speed, 0);
}

Bytes Records(const std::vector<std::string>& sentences) {
  return fixtures::GpsrPayload(sentences);
}

TEST(GpsRecords, IncompleteRecordsTakeTheCompleteFixWithSpeedZero) {
  const std::string good = Rmc("GPRMC,103001.000,A,3733.5000,N,12700.0000,E,12.5,87.5,250117,,,A");
  const std::string void_fix = Rmc("GPRMC,103002.000,V,,,,,,,250117,,,N");
  ClipTelemetry t;
  // A void record stands on both sides of the complete one, so the fill must work backwards as
  // well as forwards.
  Bytes p = Records({void_fix, good, void_fix});
  ParseGpsRecords(t, p.data(), p.size(), true);
  ASSERT_EQ(t.gps_count, 3);
  ASSERT_EQ(t.gps_fixes.size(), 3u);
  EXPECT_DOUBLE_EQ(t.gps_fixes[1].speed, 12.5);
  for (int i : {0, 2}) {
    const GpsFix& f = t.gps_fixes[static_cast<size_t>(i)];
    EXPECT_EQ(f.status, 'A') << i;
    EXPECT_DOUBLE_EQ(f.latitude, t.gps_fixes[1].latitude) << i;
    // Only the position and time are borrowed; keeping 12.5 would claim a speed the record never
    // reported.
    EXPECT_DOUBLE_EQ(f.speed, 0) << i;
    EXPECT_EQ(f.second, 1) << i;  // the complete fix's time
  }
}

TEST(GpsRecords, NoCompleteRecordMeansNoFixes) {
  ClipTelemetry t;
  // Neither record is complete: the first has five non-empty tokens and the second three. With
  // nothing to copy from, the result is empty rather than a list of zeroed fixes.
  Bytes p = Records({Rmc("GPRMC,103002.000,V,,,,,,,250117,,,N"), "$GPRMC,1,2"});
  ParseGpsRecords(t, p.data(), p.size(), true);
  EXPECT_EQ(t.gps_count, 0);
  EXPECT_TRUE(t.gps_fixes.empty());
}

TEST(GpsRecords, DamagedPayloadsKeepWhatCameBefore) {
  const std::string good = Rmc("GPRMC,103001.000,A,3733.5000,N,12700.0000,E,12.5,87.5,250117,,,A");
  Bytes p = Records({good, good, good});
  // The third record's length reaches past the payload: two records remain.
  Bytes cut(p.begin(), p.end() - 3);
  ClipTelemetry t;
  ParseGpsRecords(t, cut.data(), cut.size(), true);
  EXPECT_EQ(t.gps_count, 2);
  Bytes huge = p;
  // Offset 4 holds the first record's length. The value is so close to the 32-bit limit that
  // adding 16 to it wraps to 0, so a bounds check done in 32 bits could pass by mistake.
  test::SetU32(huge, 4, 0xFFFFFFF0u);
  ParseGpsRecords(t, huge.data(), huge.size(), true);
  // The same t held two fixes from the call before, so parsing must also reset the count.
  EXPECT_EQ(t.gps_count, 0);
  // Whatever the cut, the count and the vector must agree, since readers index gps_fixes by
  // gps_count.
  for (std::size_t n = 0; n < p.size(); ++n) {  // cut at every byte
    ClipTelemetry c;
    ParseGpsRecords(c, p.data(), n, false);
    ASSERT_EQ(c.gps_fixes.size(), static_cast<size_t>(c.gps_count));
    ASSERT_LE(c.gps_count, 3);
  }
}

const char kLine[] =
    "QX410: 2017-01-25 10:30:07 X:0.012 Y:-0.030 Z:0.998 24T 12V G 37.566500 S 126.978000 W 45";

TEST(TextLine, FieldsOfALine) {
  ClipTelemetry t;
  // total_frames limits how many samples a clip takes, so it has to be set before a line is
  // parsed.
  t.total_frames = 10;
  ASSERT_EQ(ParseTextLine(t, kLine), TEXT_LINE_SAMPLE);
  ASSERT_EQ(t.g_count, 1);
  EXPECT_FLOAT_EQ(t.g_samples[0].x, 0.012f);
  EXPECT_FLOAT_EQ(t.g_samples[0].y, -0.030f);
  EXPECT_FLOAT_EQ(t.g_samples[0].z, 0.998f);
  ASSERT_EQ(t.gps_count, 1);
  const GpsFix& f = t.gps_fixes[0];
  EXPECT_EQ(f.status, 'A');
  EXPECT_EQ(f.is_rmc, 1);
  EXPECT_EQ(f.filled, 2);
  // The hemisphere letters follow their numbers in text lines, and S and W negate them as in NMEA.
  // Here the values are already in decimal degrees, so no minutes are converted.
  EXPECT_DOUBLE_EQ(f.latitude, -37.5665);
  EXPECT_DOUBLE_EQ(f.longitude, -126.978);
  EXPECT_DOUBLE_EQ(f.speed, 45);
  EXPECT_EQ(t.last_second, 7);
}

TEST(TextLine, IdentifierAndSeparateXGiveTheSameValues) {
  // Extra words between the time and "X:", or a space after "X:", must not shift the fields. The
  // chosen values are exact in binary.
  const char* lines[] = {
      "QX410: 2017-01-25 10:30:00 X:0.5 Y:-1.25 Z:2 24T 12V",
      "QX410: 2017-01-25 10:30:00 QX41017012500A V1.02 X:0.5 Y:-1.25 Z:2 24T 12V",
      "QX410: 2017-01-25 10:30:00 X: 0.5 Y:-1.25 Z:2 24T 12V",
  };
  for (const char* line : lines) {
    ClipTelemetry t;
    t.total_frames = 5;
    ASSERT_EQ(ParseTextLine(t, line), TEXT_LINE_SAMPLE) << line;
    EXPECT_FLOAT_EQ(t.g_samples[0].x, 0.5f) << line;
    EXPECT_FLOAT_EQ(t.g_samples[0].y, -1.25f) << line;
    EXPECT_FLOAT_EQ(t.g_samples[0].z, 2.0f) << line;
  }
}

TEST(TextLine, OneFixPerNewSecond) {
  ClipTelemetry t;
  t.total_frames = 100;
  // Five lines cover three different seconds: each line adds a sample, but a fix is added only
  // when the second changes.
  for (int s : {0, 0, 1, 1, 2}) {
    std::string line = "QX410: 2017-01-25 10:30:0" + std::to_string(s) +
                       " X:0 Y:0 Z:1 24T 12V G 37.5 N 127." + std::to_string(s) + " E 10";
    ParseTextLine(t, line);
  }
  EXPECT_EQ(t.gps_count, 3);
  EXPECT_EQ(t.g_count, 5);
  EXPECT_DOUBLE_EQ(t.gps_fixes[1].longitude, 127.1);  // the first line of second 1
}

TEST(TextLine, UnexpectedAccelerationEndsTheLoad) {
  ClipTelemetry t;
  t.total_frames = 10;
  // "A:" stands where "X:" is expected. The result is the end of the load, not a skipped line, and
  // no sample is stored.
  EXPECT_EQ(ParseTextLine(t, "QX410: 2017-01-25 10:30:00 A:0.5 Y:1 Z:2 24T 12V"),
            TEXT_LINE_END_LOAD);
  EXPECT_EQ(t.g_count, 0);
}

TEST(TextLine, FullClipEndsTheLoad) {
  ClipTelemetry t;
  t.total_frames = 2;
  EXPECT_EQ(ParseTextLine(t, kLine), TEXT_LINE_SAMPLE);
  // The line that takes the last slot is still stored, as the count of 2 shows, but it already
  // reports the end of the load.
  EXPECT_EQ(ParseTextLine(t, kLine), TEXT_LINE_END_LOAD);
  EXPECT_EQ(t.g_count, 2);
}

// A line cut at every position: before its seconds it takes no slot; never more than one.
TEST(TextLine, LinesCutAtEveryPosition) {
  const std::string line = kLine;
  // Index of the first seconds digit, 24 in kLine. A prefix of 24 characters ends at the colon and
  // is ignored; one of 25 holds the digit "0" and counts as a line.
  const std::size_t seconds = line.find(":07") + 1;
  for (std::size_t n = 0; n <= line.size(); ++n) {
    ClipTelemetry t;
    t.total_frames = 10;
    int r = ParseTextLine(t, std::string_view(line).substr(0, n));
    if (n <= seconds)
      EXPECT_EQ(r, TEXT_LINE_IGNORED) << n;
    else
      EXPECT_NE(r, TEXT_LINE_IGNORED) << n;
    EXPECT_LE(t.g_count, 1);
    EXPECT_EQ(t.g_samples.size(), static_cast<size_t>(t.g_count));
  }
}

TEST(TextLine, NonDigitsInTheDateAreNotAFailure) {
  ClipTelemetry t;
  t.total_frames = 10;
  // The date and clock contain letters, among them O in place of zero. The seconds "xx" read as 0
  // and the acceleration after them is unaffected.
  EXPECT_EQ(ParseTextLine(t, "QX410: 2o17-Jan-25 1O:3O:xx X:1 Y:2 Z:3 24T 12V"), TEXT_LINE_SAMPLE);
  EXPECT_EQ(t.last_second, 0);
  EXPECT_FLOAT_EQ(t.g_samples[0].z, 3.0f);
}

// Numbers keep "." as their decimal separator in any process locale.
TEST(Decimal, ProcessLocaleDoesNotMatter) {
  test::TempDir dir;
  const std::string locales = dir.Mkdir("locales");
  // localedef can return non-zero for mere warnings and still write the locale, so the test is
  // skipped only when the output is missing too.
  if (test::Run("localedef -i de_DE -c -f UTF-8 " + test::Quote(locales + "/de_DE.UTF-8") +
                " >/dev/null 2>&1")
              .status != 0 &&
      !test::Exists(locales + "/de_DE.UTF-8"))
    GTEST_SKIP() << "localedef cannot build de_DE.UTF-8 (Debian package locales)";
  ::setenv("LOCPATH", locales.c_str(), 1);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  // Proves that the comma locale is really active; otherwise the checks below would pass without
  // testing anything.
  ASSERT_EQ(std::atof("1.5"), 1.0);  // the C library now wants a comma
  EXPECT_EQ(ParseDecimal("1.5"), 1.5);
  GpsFix f;
  ParseNmeaSentence(Rmc("GPRMC,103000.000,A,3733.5000,N,12700.2500,E,12.5,87.5,250117,,,A"), &f,
                    true);
  EXPECT_DOUBLE_EQ(f.latitude, 37 + 33.5 / 60);
  EXPECT_DOUBLE_EQ(f.speed, 12.5);
  ClipTelemetry t;
  t.total_frames = 3;
  ParseTextLine(t, kLine);
  EXPECT_FLOAT_EQ(t.g_samples[0].x, 0.012f);
  EXPECT_DOUBLE_EQ(t.gps_fixes[0].latitude, -37.5665);
  // The locale belongs to the whole process, so it is put back for tests that run later.
  std::setlocale(LC_ALL, "C");
  ::unsetenv("LOCPATH");
}

}  // namespace
}  // namespace kavrin
