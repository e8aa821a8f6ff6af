// The drive's route for the map: speed steps, runs, simplification, the antimeridian, the
// script text and the nearest fix to a click.
#include "views/drive_route.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

namespace kavrin {
namespace {

// The defaults describe an ordinary fix: 40 km/h (speed step 2), clip 0 and no jump, so a case
// needs to spell out no more than what it changes.
RouteFix At(double lat, double lon, double kmh = 40, int clip = 0, bool jump = false) {
  return {lat, lon, kmh, clip, jump};
}

// A straight line north, 0.0001° (11 m) per fix.
std::vector<RouteFix> Straight(int n, double kmh = 40) {
  std::vector<RouteFix> r;
  for (int i = 0; i < n; ++i) r.push_back(At(37.0 + i * 0.0001, 127.0, kmh));
  return r;
}

// A step includes its lower bound and leaves out its upper one: 9.99 is step 0 and 10 is step 1,
// 109 is step 5 and 110 is step 6. A negative speed counts as step 0.
TEST(DriveRoute, SpeedSteps) {
  const struct {
    double kmh;
    int step;
  } cases[] = {{0, 0},  {9.99, 0}, {10, 1},  {29.9, 1}, {30, 2},  {55, 3},
               {70, 4}, {90, 5},   {109, 5}, {110, 6},  {250, 6}, {-3, 0}};
  for (const auto& c : cases) EXPECT_EQ(SpeedStep(c.kmh), c.step) << c.kmh;
}

// Runs hold indices into the route. When the speed step or the clip changes, both runs keep the
// fix before the change, so the drawn line stays joined: the speed changes at fix 50, and the runs
// are 0 to 49 and 49 to 99.
TEST(DriveRoute, RunsAndTheirKeptFixes) {
  struct Case {
    const char* what;
    std::vector<RouteFix> route;
    std::vector<std::vector<int>> points;
    std::vector<int> steps;
  };
  std::vector<RouteFix> faster = Straight(100);
  for (int i = 50; i < 100; ++i) faster[i].speed_kmh = 80;
  std::vector<RouteFix> two_clips = Straight(10);
  for (int i = 6; i < 10; ++i) two_clips[i].clip = 1;
  std::vector<RouteFix> jumped = Straight(10);
  // The flag belongs to the fix after the gap. The runs 0 to 4 and 5 to 9 share no fix, so nothing
  // is drawn between 4 and 5.
  jumped[5].jump = true;
  // North, then east: the corner stays.
  std::vector<RouteFix> corner = Straight(20);
  for (int i = 0; i < 20; ++i) corner.push_back(At(37.0019, 127.0001 + i * 0.0001));
  std::vector<RouteFix> wiggle = Straight(5);
  wiggle[2].longitude += 0.00001;  // 0.9 m off the line: within the tolerance
  const Case cases[] = {
      {"a straight line is its two ends", Straight(100), {{0, 99}}, {2}},
      {"a change of speed starts a run at the fix where it changed",
       faster,
       {{0, 49}, {49, 99}},
       {2, 4}},
      {"another clip starts a run", two_clips, {{0, 5}, {5, 9}}, {2, 2}},
      {"a jump breaks the line", jumped, {{0, 4}, {5, 9}}, {2, 2}},
      {"a corner is kept", corner, {{0, 19, 39}}, {2}},
      {"a metre of wander is not", wiggle, {{0, 4}}, {2}},
      {"one fix", Straight(1), {{0}}, {2}},
      {"no fixes", {}, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<RouteSegment> segs = SimplifyRoute(c.route, 3.0);
    // A wrong number of runs ends the test here, because the loop below indexes the expected lists
    // by run.
    ASSERT_EQ(segs.size(), c.points.size()) << c.what;
    for (size_t i = 0; i < segs.size(); ++i) {
      EXPECT_EQ(segs[i].points, c.points[i]) << c.what << ", run " << i;
      EXPECT_EQ(segs[i].step, c.steps[i]) << c.what << ", run " << i;
    }
  }
}

// Longitudes may pass 180 instead of changing sign: -179.9999 becomes 180.0001, two
// ten-thousandths of a degree after 179.9999. The last fix shows that the values also come back
// below 180.
TEST(DriveRoute, LongitudesRunOnOverTheAntimeridian) {
  std::vector<RouteFix> r = {At(0, 179.9998), At(0, 179.9999), At(0, -179.9999), At(0, -179.9998),
                             At(0, 179.9999)};
  std::vector<double> lons = ContinuousLongitudes(r);
  const double expected[] = {179.9998, 179.9999, 180.0001, 180.0002, 179.9999};
  ASSERT_EQ(lons.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(lons[i], expected[i], 1e-9) << i;
  // Simplified as one straight run out and back, not a line round the world.
  std::vector<RouteSegment> segs = SimplifyRoute(r, 3.0);
  ASSERT_EQ(segs.size(), 1u);
  // The route turns at fix 3, which lies 0.0003° (about 33 m) beyond the last fix. That is far
  // over the tolerance of 3 m, so it is kept although all five fixes are on the equator.
  EXPECT_EQ(segs[0].points, (std::vector<int>{0, 3, 4}));
  // A click on either side finds the fix on that side.
  EXPECT_EQ(NearestRouteFix(r, 0, -179.99981), 3);
  EXPECT_EQ(NearestRouteFix(r, 0, 180.00019), 3);
  EXPECT_EQ(NearestRouteFix(r, 0.00001, 179.99979), 0);
}

TEST(DriveRoute, NearestFixOfAClick) {
  std::vector<RouteFix> r = Straight(100);
  // Fix 42 is at latitude 37.0042, the closest to 37.00421. The click's longitude is equally far
  // from every fix here, so it does not affect the choice. Clicks beyond either end give the end
  // fix, and an empty route gives -1.
  EXPECT_EQ(NearestRouteFix(r, 37.00421, 127.0003), 42);
  EXPECT_EQ(NearestRouteFix(r, 36.9, 127.0), 0);
  EXPECT_EQ(NearestRouteFix(r, 38.0, 127.0), 99);
  EXPECT_EQ(NearestRouteFix({}, 37.0, 127.0), -1);
}

// Checks the call around the argument, then parses what lies between as JSON. Malformed JSON makes
// parse throw, which fails the calling test.
nlohmann::json ScriptData(const std::string& script) {
  const std::string head = "ShowDriveRoute(", tail = ");";
  // EXPECT is used because gtest's ASSERT macros need a function that returns void.
  EXPECT_EQ(script.rfind(head, 0), 0u);
  EXPECT_EQ(script.substr(script.size() - tail.size()), tail);
  return nlohmann::json::parse(
      script.substr(head.size(), script.size() - head.size() - tail.size()));
}

TEST(DriveRoute, ScriptCarriesSegmentsLegendAndUnit) {
  std::vector<RouteFix> r = Straight(10);
  // Speed and clip change at the same fix, which must give one cut and so two segments, not three.
  for (int i = 5; i < 10; ++i) r[i] = At(r[i].latitude, r[i].longitude, 120, 1);
  nlohmann::json d = ScriptData(DriveRouteScript(r, 2, "км/ч", true));
  ASSERT_EQ(d["segments"].size(), 2u);
  EXPECT_EQ(d["segments"][1]["c"], 6);
  EXPECT_EQ(d["segments"][1]["k"], 1);
  // Each point is a pair with the latitude first.
  EXPECT_DOUBLE_EQ(d["segments"][0]["p"][0][0].get<double>(), 37.0);
  EXPECT_DOUBLE_EQ(d["segments"][0]["p"][0][1].get<double>(), 127.0);
  EXPECT_EQ(d["clips"], 2);
  EXPECT_EQ(d["unit"], "км/ч");
  EXPECT_TRUE(d["fit"].get<bool>());
  ASSERT_EQ(d["legend"].size(), static_cast<size_t>(kSpeedStepCount));
  EXPECT_GE(kSpeedStepCount, 5);
  EXPECT_EQ(d["legend"][0]["from"], 0);
  EXPECT_EQ(d["legend"][6]["from"], 110);
  // The last step is open upwards, so its legend entry has a start of 110 and no end.
  EXPECT_FALSE(d["legend"][6].contains("to"));
  EXPECT_EQ(HighlightClipScript(3), "HighlightDriveClip(3);");
  // Any negative clip is expected to be written as -1.
  EXPECT_EQ(HighlightClipScript(-7), "HighlightDriveClip(-1);");
}

TEST(DriveRoute, TenHoursOfDrivingDrawWithFarFewerPoints) {
  // 36,000 fixes along gentle curves with speeds that change every few minutes.
  std::vector<RouteFix> r;
  double lat = 37.0, lon = 127.0, heading = 0;
  for (int i = 0; i < 36000; ++i) {
    heading += 0.002 * std::sin(i / 300.0);
    const double kmh = 60 + 50 * std::sin(i / 700.0);
    // One fix a second: km/h over 3.6 is the metres driven, and 111195 is the metres in a degree
    // of latitude. A degree of longitude shrinks with the cosine of the latitude, hence the extra
    // division on the next line.
    lat += kmh / 3.6 / 111195.0 * std::cos(heading);
    lon += kmh / 3.6 / 111195.0 * std::sin(heading) / std::cos(lat * M_PI / 180);
    // Sixty fixes to a clip make 600 clips, so there are at least 600 runs however straight the
    // road is.
    r.push_back(At(lat, lon, kmh, i / 60));
  }
  size_t drawn = 0;
  // A fix shared by two runs counts twice here, as it is drawn twice. The ceiling below is 9,000
  // points.
  for (const RouteSegment& s : SimplifyRoute(r, 3.0)) drawn += s.points.size();
  EXPECT_LT(drawn, r.size() / 4) << drawn;
  EXPECT_GT(drawn, 600u);  // at least the clip and speed boundaries
}

}  // namespace
}  // namespace kavrin
