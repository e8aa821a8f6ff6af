/*
 * Pins the exact text that the map page receives: coordinates, the MoveTo, AddDrivePath and
 * ShowNotice scripts, and the path and marker arrays of a track. Most tests make small tracks with
 * Valid and Void, pass them to BuildTrackTexts and compare the two strings it returns. Where only
 * one marker field matters, Descs or Titles pulls it out with a regular expression, so those tests
 * do not depend on the rest of the item. One test switches the locale of the whole process and has
 * to put it back.
 */
#include "views/map_texts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <regex>
#include <span>
#include <string>
#include <vector>

namespace kavrin {
namespace {

// Shaped like the library's GpsFix: the texts take any record with these fields.
struct Fix {
  // A fix counts as valid only with status 'A' and a nonzero is_rmc; either alone is not enough.
  char status;
  unsigned char is_rmc;
  double latitude;
  double longitude;
};

Fix Valid(double lat, double lng) { return {'A', 1, lat, lng}; }
// Differs from Valid in the status alone, so a changed result can only come from that.
Fix Void(double lat, double lng) { return {'V', 1, lat, lng}; }

// Returns the fix indexes in marker order. Only digits match, so an item with any other desc would
// be missing from the list.
std::vector<std::string> Descs(const std::string& markers) {
  std::vector<std::string> out;
  std::regex re("\"desc\": \"([0-9]+)\"");
  for (std::sregex_iterator it(markers.begin(), markers.end(), re), end; it != end; ++it)
    out.push_back((*it)[1]);
  return out;
}

std::vector<std::string> Titles(const std::string& markers) {
  std::vector<std::string> out;
  std::regex re("\"title\": \"([^\"]*)\"");
  for (std::sregex_iterator it(markers.begin(), markers.end(), re), end; it != end; ++it)
    out.push_back((*it)[1]);
  return out;
}

TEST(MapTexts, CoordinatesAreWrittenWithSixDecimals) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {37.5, "37.500000"},
      {-122.4194, "-122.419400"},
      {0.0, "0.000000"},
      {139.7646439, "139.764644"},
      {-0.0000004, "-0.000000"},
      {std::numeric_limits<double>::quiet_NaN(), "0.000000"},
      {std::numeric_limits<double>::infinity(), "0.000000"},
  };
  // Rounding to six decimals keeps the sign even when nothing else is left (-0.0000004 gives
  // "-0.000000"), while NaN and infinity become plain zero.
  for (const Case& c : cases) EXPECT_EQ(FormatCoordinate(c.value), c.text) << c.value;
}

TEST(MapTexts, ScriptTexts) {
  EXPECT_EQ(MoveToScript(37.5665, 126.978), "javascript:MoveTo(37.566500, 126.978000);");
  EXPECT_EQ(MoveToScript(-33.8688, -70.5), "javascript:MoveTo(-33.868800, -70.500000);");
  // The two texts go in as they are, without quotes, because the page must read them as array
  // literals.
  EXPECT_EQ(AddDrivePathScript("[a]", "[b]"), "javascript:AddDrivePath([a], [b]);");
  EXPECT_STREQ(kShowNoticeTrue, "javascript:ShowNotice(true);");
  EXPECT_STREQ(kShowNoticeFalse, "javascript:ShowNotice(false);");
}

TEST(MapTexts, PointStaysTheSeparatorUnderACommaLocale) {
  // The tests' locale folder holds a de_DE.UTF-8 built at build time (decimal comma).
  setenv("LOCPATH", KAVRIN_TEST_LOCALES, 1);
  // A null locale only asks for the current one. The answer is copied because a later setlocale
  // call may overwrite it.
  const char* old = std::setlocale(LC_ALL, nullptr);
  std::string saved = old ? old : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  // Proves that the decimal comma is really in force; otherwise the checks below would pass
  // without testing anything.
  char probe[32];
  std::snprintf(probe, sizeof probe, "%f", 1.5);
  std::string probe_text = probe;
  Fix fixes[] = {Valid(37.5, -127.25)};
  TrackTexts t = BuildTrackTexts(fixes);
  std::string move = MoveToScript(37.5, -127.25);
  // Restored before the first ASSERT, which leaves the test when it fails and would hand the comma
  // locale to later tests.
  std::setlocale(LC_ALL, saved.c_str());

  ASSERT_EQ(probe_text, "1,500000") << "locale did not switch the separator";
  EXPECT_EQ(move, "javascript:MoveTo(37.500000, -127.250000);");
  EXPECT_EQ(t.path, "[new google.maps.LatLng(37.500000, -127.250000)]");
  EXPECT_NE(t.markers.find("\"lat\": \"37.500000\""), std::string::npos) << t.markers;
}

TEST(MapTexts, OneFix) {
  Fix fixes[] = {Valid(37.5, 127.0)};
  // Index 0 is both a tenth and the last fix, yet gives one marker.
  TrackTexts t = BuildTrackTexts(fixes);
  EXPECT_EQ(t.path, "[new google.maps.LatLng(37.500000, 127.000000)]");
  EXPECT_EQ(t.markers,
            "[{\"title\": \"37.500000/127.000000\",\"lat\": \"37.500000\",\"lng\": "
            "\"127.000000\",\"desc\": \"0\"}]");
}

TEST(MapTexts, MarkersEveryTenthFixAndTheLast) {
  struct Case {
    int count;
    std::vector<std::string> descs;
  } cases[] = {
      {25, {"0", "10", "20", "24"}},
      {21, {"0", "10", "20"}},  // the last is also a tenth: one item
      {11, {"0", "10"}},
      {2, {"0", "1"}},
  };
  for (const Case& c : cases) {
    std::vector<Fix> fixes;
    for (int i = 0; i < c.count; ++i) fixes.push_back(Valid(37 + i * 0.001, 127 + i * 0.001));
    TrackTexts t = BuildTrackTexts(fixes);
    EXPECT_EQ(Descs(t.markers), c.descs) << c.count;
    // Every fix is in the path, joined by ", ".
    std::size_t items = 0;
    // Stepping one past each match keeps find from returning the same item forever.
    for (std::size_t p = 0; (p = t.path.find("new google.maps.LatLng(", p)) != std::string::npos;
         ++p)
      ++items;
    EXPECT_EQ(items, static_cast<std::size_t>(c.count));
    EXPECT_EQ(t.path.front(), '[');
    EXPECT_EQ(t.path.back(), ']');
  }
}

TEST(MapTexts, InvalidFixesTakeTheLastValidMarkerPosition) {
  std::vector<Fix> fixes;
  for (int i = 0; i < 25; ++i) fixes.push_back(Void(1.0 + i, 2.0 + i));
  fixes[20] = Valid(37.25, -122.5);
  fixes[24] = Void(99, 99);
  fixes[3] = Valid(50, 50);  // not a marker fix: not remembered
  // An RMC-less 'A' fix does not count as valid either.
  fixes[10] = {'A', 0, 60, 60};
  // Markers fall on fixes 0, 10, 20 and 24. Fixes 0 and 10 have no valid marker fix to fall back
  // on, so they show zeros; 20 shows its own position and 24 repeats it.
  TrackTexts t = BuildTrackTexts(fixes);
  EXPECT_EQ(Titles(t.markers),
            (std::vector<std::string>{"0.000000/0.000000", "0.000000/0.000000",
                                      "37.250000/-122.500000", "37.250000/-122.500000"}));
  // The path keeps every fix's own coordinates, valid or not.
  EXPECT_NE(t.path.find("new google.maps.LatLng(1.000000, 2.000000)"), std::string::npos);
  EXPECT_NE(t.path.find("new google.maps.LatLng(99.000000, 99.000000)"), std::string::npos);
  EXPECT_NE(t.path.find("new google.maps.LatLng(60.000000, 60.000000)"), std::string::npos);
}

TEST(MapTexts, NegativeCoordinatesKeepTheirSign) {
  Fix fixes[] = {Valid(-33.8688, -70.6693)};
  TrackTexts t = BuildTrackTexts(fixes);
  EXPECT_EQ(t.path, "[new google.maps.LatLng(-33.868800, -70.669300)]");
  EXPECT_NE(t.markers.find("\"title\": \"-33.868800/-70.669300\""), std::string::npos);
  EXPECT_NE(t.markers.find("\"lng\": \"-70.669300\""), std::string::npos);
}

TEST(MapTexts, NoFixesGiveNoTexts) {
  // An empty track gives empty strings, not "[]".
  TrackTexts t = BuildTrackTexts(std::span<const Fix>());
  EXPECT_TRUE(t.path.empty());
  EXPECT_TRUE(t.markers.empty());
}

}  // namespace
}  // namespace kavrin
