// Drives: grouping of clips into trips and the figures of hand-worked tracks.
#include "library/drives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "library/clip_name.h"

namespace kavrin {
namespace {

// One ten-thousandth of a degree along a meridian or the equator, in metres
// (earth radius 6371008.8 m).
constexpr double kTenThousandth = 11.119508;

// Makes a fix that passes UsableFix as long as the position is valid. `speed` is in knots unless
// the clip has `knots` set to false.
GpsFix Fix(double lat, double lon, double speed = 20) {
  GpsFix f;
  f.status = 'A';
  f.is_rmc = 1;
  f.latitude = lat;
  f.longitude = lon;
  f.speed = speed;
  return f;
}
// A fix as written without reception: the sentence is there, but its status is V and no position
// is set.
GpsFix Void() {
  GpsFix f;
  f.status = 'V';
  f.is_rmc = 1;
  return f;
}

// `start` is in recorder seconds and `duration` in seconds. KIND_PARKING implies parking mode; the
// last argument is for an event recorded while parked, which keeps its event kind.
DriveClip Clip(std::int64_t start, double duration, int kind = KIND_NORMAL, bool parking = false) {
  DriveClip c;
  c.key = std::to_string(start);
  c.flags = kind;
  c.parking_mode = parking || kind == KIND_PARKING;
  c.start = start;
  c.duration = duration;
  return c;
}

TEST(DriveTime, RecorderSecondsRunOnAcrossDaysMonthsAndYears) {
  EXPECT_EQ(RecorderSeconds(1970, 1, 1, 0, 0, 0), 0);
  EXPECT_EQ(RecorderSeconds(2000, 3, 1, 0, 0, 0) - RecorderSeconds(2000, 2, 28, 0, 0, 0),
            2 * 86400);  // 2000 is a leap year
  EXPECT_EQ(RecorderSeconds(2100, 3, 1, 0, 0, 0) - RecorderSeconds(2100, 2, 28, 0, 0, 0),
            86400);  // 2100 is not
  EXPECT_EQ(RecorderSeconds(2027, 1, 1, 0, 0, 0) - RecorderSeconds(2026, 12, 31, 23, 59, 30), 30);
  // The recorder's clock reading is counted as if it were UTC, with no time zone or daylight
  // saving applied.
  EXPECT_EQ(RecorderSeconds(2017, 1, 25, 10, 30, 0), 1485340200);
  // Each time is turned into text and back. The last one lies before 1970 and is therefore
  // negative (-43199), so the day must be found by rounding down; rounding towards zero would land
  // on 1 January 1970.
  for (std::int64_t t :
       {std::int64_t{0}, std::int64_t{1485340200}, RecorderSeconds(2000, 2, 29, 23, 59, 59),
        RecorderSeconds(1969, 12, 31, 12, 0, 1)}) {
    int y, mo, d, h, mi, s;
    ASSERT_EQ(
        std::sscanf(RecorderTimeText(t).c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s), 6);
    EXPECT_EQ(RecorderSeconds(y, mo, d, h, mi, s), t) << RecorderTimeText(t);
  }
  EXPECT_EQ(RecorderTimeText(RecorderSeconds(2000, 2, 29, 23, 59, 59)), "2000-02-29 23:59:59");
}

TEST(DriveTime, GreatCircleOfKnownDistances) {
  EXPECT_NEAR(GreatCircleMetres(0, 0, 0.0001, 0), kTenThousandth, 1e-4);
  // The two points are 0.0001° apart across the 180° line, though their longitudes differ by
  // 359.9999 when simply subtracted.
  EXPECT_NEAR(GreatCircleMetres(0, 179.99995, 0, -179.99995), kTenThousandth, 1e-4);
  EXPECT_NEAR(GreatCircleMetres(60, 10, 60, 10.0002), kTenThousandth, 1e-3);  // cos 60° = 1/2
  // Pole to pole is half the circumference, about 20015 km, the longest distance there can be on
  // the sphere.
  EXPECT_NEAR(GreatCircleMetres(90, 0, -90, 0), 6371008.8 * 3.14159265358979, 1);
}

TEST(DriveFixes, WhichFixesAreUsable) {
  struct Case {
    GpsFix fix;
    bool usable;
  } cases[] = {
      {Fix(37.5, 127.0), true}, {Fix(-33.9, -151.2), true}, {Fix(0, 180), true},
      {Void(), false},          {Fix(0, 0), false},  // no position written
      {Fix(91, 10), false},     {Fix(10, 181), false},      {Fix(std::nan(""), 10), false},
  };
  // Gives the void fix a latitude, so that its status has to be what rejects it. The index must
  // follow the Void() entry if the table is reordered.
  cases[3].fix.latitude = 37.5;
  // Same position as the first accepted case, so only the cleared is_rmc can make the difference.
  GpsFix not_rmc = Fix(37.5, 127.0);
  not_rmc.is_rmc = 0;
  EXPECT_FALSE(UsableFix(not_rmc));
  for (const Case& c : cases)
    EXPECT_EQ(UsableFix(c.fix), c.usable) << c.fix.latitude << " " << c.fix.longitude;
}

TEST(DriveFixes, ParkingEventNamesByTheirTag) {
  // The tag in the file name marks a parking event: EVP does, while EVT and PAK do not.
  EXPECT_TRUE(IsParkingEventName("/c/EVENT_P/2017_0125_103000_EVP_0001.AVI"));
  EXPECT_FALSE(IsParkingEventName("/c/EVENT/2017_0125_103000_EVT_0001.AVI"));
  // The first tag found decides: a normal tag before "evp" makes a normal clip.
  EXPECT_FALSE(IsParkingEventName("/evp/2017_0125_103000_NOR_EVP1.AVI"));
  EXPECT_FALSE(IsParkingEventName("/c/PARKING/2017_0125_103000_PAK_0001.AVI"));
}

// Clip starts and lengths in, the clips of each drive out.
TEST(DriveGrouping, TableOfCards) {
  // Two minutes before the end of a month, so the first table entry runs into February and
  // grouping can't rely on calendar fields.
  const std::int64_t t0 = RecorderSeconds(2026, 1, 31, 23, 58, 0);
  struct Case {
    const char* what;
    std::vector<DriveClip> clips;
    // Indexes into `clips`, one list for each expected drive; `parking` runs parallel to it.
    std::vector<std::vector<int>> drives;
    std::vector<bool> parking;
  } cases[] = {
      {"back to back one-minute clips",
       {Clip(t0, 60), Clip(t0 + 60, 60), Clip(t0 + 120, 60)},
       {{0, 1, 2}},
       {false}},
      {"a gap of exactly three minutes joins",
       {Clip(t0, 60), Clip(t0 + 60 + kDriveJoinGapSeconds, 60)},
       {{0, 1}},
       {false}},
      {"one second more splits",
       {Clip(t0, 60), Clip(t0 + 61 + kDriveJoinGapSeconds, 60)},
       {{0}, {1}},
       {false, false}},
      {"the gap counts from the end of the longest clip so far",
       {Clip(t0, 300), Clip(t0 + 10, 20, KIND_EVENT), Clip(t0 + 300 + 170, 60)},
       {{0, 1, 2}},
       {false}},
      {"events inside a drive join it",
       {Clip(t0, 60), Clip(t0 + 30, 20, KIND_EVENT), Clip(t0 + 60, 60, KIND_MANUAL)},
       {{0, 1, 2}},
       {false}},
      {"a clip of unknown length ends where it starts",
       {Clip(t0, 0), Clip(t0 + 170, 60), Clip(t0 + 500, 60)},
       {{0, 1}, {2}},
       {false, false}},
      {"parking between two drives is a group of its own, never part of a drive",
       {Clip(t0, 60), Clip(t0 + 60, 60, KIND_PARKING), Clip(t0 + 3600, 60, KIND_EVENT, true),
        Clip(t0 + 7200, 60, KIND_PARKING), Clip(t0 + 7260, 60)},
       {{0}, {1, 2, 3}, {4}},
       {false, true, false}},
      {"a parking recording right inside a drive's time still splits it",
       {Clip(t0, 60), Clip(t0 + 30, 20, KIND_PARKING), Clip(t0 + 60, 60)},
       {{0}, {1}, {2}},
       {false, true, false}},
      {"no clips, no drives", {}, {}, {}},
  };
  // In the longest-clip case the third clip starts 170 s after the first one ends (300 to 470) but
  // 440 s after the event ends at 30, so measuring from the latest clip would split the drive. The
  // join gap does not hold for parking: its clips stay together over pauses of about an hour,
  // until a driving clip comes between.
  for (const Case& c : cases) {
    std::vector<Drive> drives = GroupDrives(c.clips);
    // Stops here on a wrong count, because the loop below indexes the expected lists by drive.
    ASSERT_EQ(drives.size(), c.drives.size()) << c.what;
    for (size_t d = 0; d < drives.size(); ++d) {
      EXPECT_EQ(drives[d].clips, c.drives[d]) << c.what << ", drive " << d;
      EXPECT_EQ(drives[d].parking, c.parking[d]) << c.what << ", drive " << d;
    }
  }
}

struct TrackCase {
  const char* what;
  std::vector<DriveClip> clips;
  // One fix per second: the position in the inner list is the number of seconds since the clip's
  // start, so void entries still take up their second.
  std::vector<std::vector<GpsFix>> fixes;  // per clip; a clip past the end has no GPS
  double distance_m;
  double moving_seconds;
  double max_kmh;
  // Fixes left on the route, after unusable ones, spikes and repeated seconds are taken out.
  int fix_count;
  // Route points flagged as the far side of a jump, whose distance and time are not counted.
  int jumps = 0;
};

// Figures of one drive over all the given clips.
Drive RunTrack(const TrackCase& c) {
  Drive d;
  // The drive covers each clip in the order given, without going through GroupDrives, so a case
  // tests the figures alone.
  for (int i = 0; i < static_cast<int>(c.clips.size()); ++i) d.clips.push_back(i);
  // ComputeDrive asks for the fixes by clip index and fills in the route and figures. A null
  // pointer and an empty list both stand for a clip without GPS. The pointers refer to `c`, which
  // outlives the call.
  ComputeDrive(d, c.clips, [&c](int i) -> const std::vector<GpsFix>* {
    return i < static_cast<int>(c.fixes.size()) ? &c.fixes[i] : nullptr;
  });
  return d;
}

// 0.0001° per second is 40.03 km/h; fix speeds are knots (20 kn = 37.04 km/h).
TEST(DriveFigures, TableOfHandWorkedTracks) {
  const double step = kTenThousandth;
  // Gaps are bridged by a straight line: with fixes at seconds 0, 3 and 4, three steps plus one
  // give four steps in four seconds. A lone far fix is dropped together with its speed, but when
  // the route carries on at the new place both parts stay: 0.7° to the equator is a jump, leaving
  // one step before it and five after, in 1 + 5 seconds. Creeping at a tenth of a step per second
  // is about 4.0 km/h, which is still too slow to count as moving.
  const TrackCase cases[] = {
      {"straight north, five steps of a second",
       {Clip(0, 60)},
       {{Fix(0, 10), Fix(0.0001, 10), Fix(0.0002, 10), Fix(0.0003, 10), Fix(0.0004, 10),
         Fix(0.0005, 10, 30)}},
       5 * step,
       5,
       30 * 1.852,
       6},
      {"east over the antimeridian",
       {Clip(0, 60)},
       {{Fix(0, 179.9998), Fix(0, 179.9999), Fix(0, -179.9999), Fix(0, -179.9998)}},
       4 * step,
       3,
       20 * 1.852,
       4},
      {"void fixes leave a gap that is still driven",
       {Clip(0, 60)},
       {{Fix(0, 10), Void(), Void(), Fix(0.0003, 10), Fix(0.0004, 10)}},
       4 * step,
       4,
       20 * 1.852,
       3},
      {"a clip with no GPS between two with GPS",
       {Clip(0, 2), Clip(2, 2), Clip(4, 2)},
       {{Fix(0, 10), Fix(0.0001, 10)}, {}, {Fix(0.0005, 10), Fix(0.0006, 10)}},
       6 * step,
       5,
       20 * 1.852,
       4},
      {"the last clip has no GPS at all",
       {Clip(0, 3), Clip(3, 60)},
       {{Fix(0, 10), Fix(0.0001, 10), Fix(0.0002, 10)}},
       2 * step,
       2,
       20 * 1.852,
       3},
      {"a single spike 50 km away is left out, and so is its speed",
       {Clip(0, 60)},
       {{Fix(0, 10), Fix(0.0001, 10), Fix(0.45, 10, 900), Fix(0.0003, 10), Fix(0.0004, 10)}},
       4 * step,
       4,
       20 * 1.852,
       4},
      {"standing still: no distance, no moving time, speed 0",
       {Clip(0, 60)},
       {{Fix(37.5, 127, 0), Fix(37.5, 127, 0), Fix(37.5, 127, 0)}},
       0,
       0,
       0,
       3},
      {"creeping below the moving speed is distance but not moving time",
       {Clip(0, 60)},
       {{Fix(0, 10, 0), Fix(0, 10.00001, 1), Fix(0, 10.00002, 1)}},
       0.2 * step,
       0,
       1.852,
       3},
      {"a receiver that started 80 km off: the route after it wins",
       {Clip(0, 60)},
       {{Fix(0.7, 10), Fix(0.7001, 10), Fix(0, 10.0001), Fix(0, 10.0002), Fix(0, 10.0003),
         Fix(0, 10.0004), Fix(0, 10.0005), Fix(0, 10.0006)}},
       1 * step + 5 * step,
       1 + 5,
       20 * 1.852,
       8,
       1},
      {"an event inside a continuous clip: each second counted once",
       {Clip(0, 6), Clip(3, 3, KIND_EVENT)},
       {{Fix(0, 10), Fix(0.0001, 10), Fix(0.0002, 10), Fix(0.0003, 10), Fix(0.0004, 10),
         Fix(0.0005, 10)},
        {Fix(0.0003, 10), Fix(0.0004, 10), Fix(0.0005, 10, 60)}},
       5 * step,
       5,
       20 * 1.852,
       6},
      {"no usable fix anywhere", {Clip(0, 60)}, {{Void(), Fix(0, 0)}}, 0, 0, 0, 0},
  };
  for (const TrackCase& c : cases) {
    Drive d = RunTrack(c);
    const DriveFigures& f = d.figures;
    EXPECT_NEAR(f.distance_m, c.distance_m, 1e-3) << c.what;
    EXPECT_DOUBLE_EQ(f.moving_seconds, c.moving_seconds) << c.what;
    EXPECT_NEAR(f.max_speed_kmh, c.max_kmh, 1e-9) << c.what;
    EXPECT_EQ(f.fix_count, c.fix_count) << c.what;
    // The route holds exactly the counted fixes. The check is fatal because the loop below walks
    // the route.
    ASSERT_EQ(d.route.size(), static_cast<size_t>(c.fix_count)) << c.what;
    int jumps = 0;
    for (size_t i = 1; i < d.route.size(); ++i) {
      // Strictly later, not just in order: where an event overlaps a continuous clip, a second may
      // appear once only. In the overlap case this leaves 6 fixes of 9, and the event's 60 kn
      // never reaches the maximum.
      EXPECT_GT(d.route[i].time, d.route[i - 1].time) << c.what;
      jumps += d.route[i].jump;
    }
    EXPECT_EQ(jumps, c.jumps) << c.what;
    // The average is taken over moving time, not recorded time: five steps in 5 s are 55.6 m, or
    // 40.03 km/h. With no moving time it must be 0 and not the result of a division by zero.
    if (f.moving_seconds > 0)
      EXPECT_NEAR(f.average_speed_kmh, f.distance_m / f.moving_seconds * 3.6, 1e-9) << c.what;
    else
      EXPECT_EQ(f.average_speed_kmh, 0) << c.what;
  }
}

TEST(DriveFigures, TimesCountsAndWhereEachFixCameFrom) {
  // The zeros stand in for expected figures that this test doesn't read; it checks the computed
  // drive directly.
  TrackCase c{"two clips and an event",
              {Clip(100, 60), Clip(130, 20, KIND_EVENT), Clip(160, 60), Clip(250, 10, KIND_MANUAL)},
              {{Fix(0, 10), Fix(0.0001, 10)}, {}, {Fix(0.0002, 10, 40)}},
              0,
              0,
              0,
              0};
  Drive d = RunTrack(c);
  EXPECT_EQ(d.figures.start, 100);
  // The manual clip runs from 250 to 260, and the unrecorded 30 seconds before it don't break up a
  // drive whose clips are already given.
  EXPECT_EQ(d.figures.end, 260);
  EXPECT_DOUBLE_EQ(d.figures.recorded_seconds, 120 + 10);  // 100–220 and 250–260
  EXPECT_EQ(d.figures.event_count, 1);
  EXPECT_EQ(d.figures.manual_count, 1);
  ASSERT_EQ(d.route.size(), 3u);
  // `clip` and `index` lead back to the source of a route point: first fix of the third clip,
  // whose time is that clip's start, 160, plus 0 seconds.
  EXPECT_EQ(d.route[2].clip, 2);
  EXPECT_EQ(d.route[2].index, 0);
  EXPECT_EQ(d.route[2].time, 160);
  EXPECT_NEAR(d.route[2].speed_kmh, 40 * 1.852, 1e-9);
  // 59 s from the last fix of the first clip to the first of the third: driven slowly.
  EXPECT_NEAR(d.figures.distance_m, 2 * kTenThousandth, 1e-3);
  // Only the step from 100 to 101 counts. The next one covers 11 m in 59 s, about 0.7 km/h, and is
  // not moving time although its fixes report 20 and 40 kn: the pace between fixes matters too.
  EXPECT_DOUBLE_EQ(d.figures.moving_seconds, 1);
}

TEST(DriveFigures, TextStreamSpeedsAreKilometresAlready) {
  DriveClip clip = Clip(0, 60);
  // With this off the speeds are taken as they are; read as knots, 50 would come out as 92.6 km/h.
  clip.knots = false;
  TrackCase c{"km/h", {clip}, {{Fix(0, 10, 50), Fix(0.0001, 10, 42)}}, 0, 0, 0, 0};
  EXPECT_DOUBLE_EQ(RunTrack(c).figures.max_speed_kmh, 50);
}

}  // namespace
}  // namespace kavrin
