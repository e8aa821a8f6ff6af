// The figures of a picture's time: which fix and sample they come from and how they read.
#include "export/export_overlay.h"

#include <gtest/gtest.h>

#include "tests/export/media_probe.h"

namespace kavrin {
namespace {

// Latitude and longitude are signed degrees, negative for south and west. Status 'A' is a valid
// fix and 'V' a void one.
GpsFix Fix(double lat, double lon, double speed, char status = 'A') {
  GpsFix f;
  f.status = status;
  f.is_rmc = 1;
  f.latitude = lat;
  f.longitude = lon;
  f.speed = speed;
  return f;
}

// A text-stream clip of 3 s at 10 fps starting 2017-12-31 23:59:58.
ClipRecord TextClip() {
  ClipRecord r;
  r.container = 3;
  r.year = 2017;
  r.month = 12;
  r.day = 31;
  r.hour = 23;
  r.minute = 59;
  r.second = 58;
  r.telemetry.total_frames = 30;
  r.telemetry.frame_rate = 10;
  r.telemetry.gps_fixes = {Fix(37.5, 127.0, 10), Fix(-33.25, -70.5, 42), Fix(1, 1, 0, 'V')};
  r.telemetry.gps_count = 3;
  // Sample i reads X = i / 100 and Y = -i / 100, so a printed figure tells which sample it came
  // from: +0.15 is sample 15.
  for (int i = 0; i < 30; ++i) r.telemetry.g_samples.push_back({i / 100.0f, -i / 100.0f, 1.0f});
  r.telemetry.g_count = 30;
  return r;
}

// One unknown name spoils the whole list, and names are case-sensitive. Empty text means no
// figures, but the empty name after a trailing comma is an error.
TEST(OverlayList, NamesToBits) {
  struct {
    const char* text;
    int bits;
  } cases[] = {{"", 0},
               {"none", 0},
               {"time", OVERLAY_TIME},
               {"g,speed", OVERLAY_G | OVERLAY_SPEED},
               {"time,speed,gps,g", OVERLAY_ALL},
               {"all", OVERLAY_ALL},
               {"speed,fast", -1},
               {"time,", -1},
               {"Time", -1}};
  for (const auto& c : cases) EXPECT_EQ(ParseOverlayList(c.text), c.bits) << c.text;
}

// At 10 fps time 1.5 gives fix trunc(1.5) = 1 and sample 1.5 * 10 = 15, with the clock one second
// on. At 3.2 the indexes are 3 and 32, past the 3 fixes and 30 samples, so dashes replace the
// figures while the clock runs on.
TEST(OverlayLines, EachPictureGetsTheFiguresOfItsOwnTime) {
  const ClipRecord r = TextClip();
  struct {
    double t;
    std::vector<std::string> lines;
  } cases[] = {
      {0.0,
       {"2017-12-31 23:59:58", "10 km/h", "N 37.50000  E 127.00000", "X +0.00  Y +0.00  Z +1.00"}},
      // Second 1 has its own fix (south and west), frame 15 its own sample.
      {1.5,
       {"2017-12-31 23:59:59", "42 km/h", "S 33.25000  W 70.50000", "X +0.15  Y -0.15  Z +1.00"}},
      // The clock turns the year; a void fix still gives its speed but no position.
      {2.04, {"2018-01-01 00:00:00", "0 km/h", "GPS ---", "X +0.20  Y -0.20  Z +1.00"}},
      // Past the last fix and sample.
      {3.2, {"2018-01-01 00:00:01", "--- km/h", "GPS ---", "X ---  Y ---  Z ---"}},
  };
  for (const auto& c : cases) EXPECT_EQ(OverlayLines(r, c.t, 10, OVERLAY_ALL), c.lines) << c.t;
  EXPECT_EQ(OverlayLines(r, 1.5, 10, OVERLAY_SPEED | OVERLAY_G),
            (std::vector<std::string>{"42 km/h", "X +0.15  Y -0.15  Z +1.00"}));
  EXPECT_TRUE(OverlayLines(r, 1.5, 10, 0).empty());
}

// 10 knots are 18.52 km/h, rounded to 19. For the samples, 0.9 gives index 0 and 2.5 gives index
// 2; rounding would give 1 and 3, the latter past the end.
TEST(OverlayLines, HeaderTelemetrySpeedsAreKnotsAndSamplesSpreadOverTheClip) {
  ClipRecord r = TextClip();
  r.header_telemetry = 1;
  // 10 knots read 19 km/h, as in the viewer's read-out.
  EXPECT_EQ(OverlaySpeed(r, 10), 19);
  // Three samples over 3 s: the one for t is trunc(3 * t / 3).
  r.telemetry.g_samples = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  r.telemetry.g_count = 3;
  EXPECT_EQ(OverlayLines(r, 0.9, 10, OVERLAY_SPEED | OVERLAY_G),
            (std::vector<std::string>{"19 km/h", "X +1.00  Y +0.00  Z +0.00"}));
  EXPECT_EQ(OverlayLines(r, 2.5, 10, OVERLAY_G),
            (std::vector<std::string>{"X +3.00  Y +0.00  Z +0.00"}));
  ClipRecord text = TextClip();
  // A text clip's speed is already in km/h, and its fraction is dropped, not rounded.
  EXPECT_EQ(OverlaySpeed(text, 10.7), 10);  // as written
}

TEST(OverlayPlacement, BoxSitsBottomLeftInsideThePicture) {
  for (int h : {240, 480, 1080}) {
    // A height of 480 gives a width of 853, so the even values checked below do not simply follow
    // from an even picture.
    const int w = h * 16 / 9;
    const OverlayPlacement p = PlaceOverlay(w, h, 4, w / 3);
    EXPECT_GE(p.x, 0);
    EXPECT_LE(p.y + p.height, h);
    EXPECT_LE(p.x + p.width, w);
    EXPECT_GT(p.y, h / 3) << "at the bottom";
    EXPECT_EQ(p.x % 2 | p.y % 2 | p.width % 2 | p.height % 2, 0);
  }
  EXPECT_EQ(OverlayLineHeight(1080), 45);
  // A 24th of the height, which fits 1080, would give only 4 here; a small picture still gets
  // lines of 12.
  EXPECT_EQ(OverlayLineHeight(100), 12);
}

TEST(OverlayPainter, DrawsOnlyInsideTheBoxAndDifferentTextsDiffer) {
  const int w = 320, h = 240;
  auto blank = [&] {
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(w * h * 3 / 2), 128);
    return buf;
  };
  // Each picture gets a fresh painter, so equal results cannot come from state kept between calls.
  // It draws through pic straight into buf.
  auto paint = [&](std::vector<std::uint8_t>& buf, const std::vector<std::string>& lines,
                   OverlayPlacement* where) {
    YuvPicture pic = test::WrapYuv420(buf, w, h);
    OverlayPainter painter;
    EXPECT_TRUE(painter.Paint(pic, lines));
    *where = painter.placement();
  };
  auto a = blank(), b = blank(), c = blank();
  OverlayPlacement pa, pb, pc;
  paint(a, {"57 km/h"}, &pa);
  paint(b, {"58 km/h"}, &pb);
  paint(c, {"57 km/h"}, &pc);
  EXPECT_EQ(a, c) << "the same text draws the same";
  EXPECT_NE(a, b);
  int white = 0, outside_changed = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool inside = x >= pa.x && x < pa.x + pa.width && y >= pa.y && y < pa.y + pa.height;
      // Only the luma plane is looked at; its rows are w bytes apart.
      const std::uint8_t v = a[static_cast<std::size_t>(y * w + x)];
      if (!inside && v != 128) ++outside_changed;
      // The grey ground is 128, so values over 200 must come from the painter.
      if (inside && v > 200) ++white;
    }
  EXPECT_EQ(outside_changed, 0);
  EXPECT_GT(white, 20) << "the text is drawn in white";
}

}  // namespace
}  // namespace kavrin
