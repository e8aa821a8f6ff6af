#include "shell/view_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <vector>

#include "views/control_bar_rules.h"

namespace kavrin {
namespace {

TEST(SpeedSlider, PositionsGiveRatesAndLabels) {
  struct Case {
    int position, rate;
    const char* label;
  };
  const Case cases[] = {{0, -4, "1/4x"}, {1, -3, "1/3x"}, {2, -2, "1/2x"}, {3, 1, "1x"},
                        {4, 2, "2x"},    {5, 3, "3x"},    {6, 4, "4x"}};
  for (const Case& c : cases) {
    EXPECT_EQ(SpeedRate(c.position), c.rate) << c.position;
    EXPECT_EQ(FormatSpeedLabel(c.position), c.label) << c.position;
  }
  // Out of range positions are held to the slider's ends.
  EXPECT_EQ(SpeedRate(-3), -4);
  EXPECT_EQ(SpeedRate(9), 4);
}

TEST(SpeedReadout, KnotsBecomeKilometresForMovAndHeaderTelemetry) {
  // 10 knots: 18.52 + 0.5 truncated.
  EXPECT_EQ(SpeedValueFor(10, true, 2, 0), 19);
  EXPECT_EQ(SpeedValueFor(10, true, 3, 1), 19);
  // Text-stream telemetry: the number as written, truncated.
  EXPECT_EQ(SpeedValueFor(46.9, true, 3, 0), 46);
  // No record or no fix.
  EXPECT_EQ(SpeedValueFor(10, false, 3, 0), -1);
  EXPECT_EQ(SpeedValueFor(-1, true, 2, 1), -1);
  EXPECT_EQ(FormatSpeedReadout(SpeedValueFor(-1, true, 3, 0)), "    ---");
  EXPECT_EQ(FormatSpeedReadout(SpeedValueFor(10, true, 2, 0)), "    19");
}

TEST(SpeedReadout, NumbersNoIntHoldsShowNoSpeed) {
  const double huge = std::numeric_limits<double>::max();
  const struct {
    double v;
    int container, header;
    int shown;
  } cases[] = {
      {1e300, 3, 0, -1},
      {huge, 2, 0, -1},
      {std::numeric_limits<double>::infinity(), 3, 1, -1},
      {std::numeric_limits<double>::quiet_NaN(), 3, 0, -1},
      {2147483647.0, 3, 0, 2147483647},
      {2147483648.0, 3, 0, -1},
      {1.2e9, 2, 0, -1},  // 2.2e9 km/h
      {1.0e9, 2, 0, 1852000000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SpeedValueFor(c.v, true, c.container, c.header), c.shown) << c.v;
}

LayoutInput SkinLike(int width, int height) {
  LayoutInput in;
  in.width = width;
  in.height = height;
  in.skin_width = 1234;
  in.left_border = {0, 0, 6, 474};
  in.divider = {614, 0, 620, 474};
  in.right_border = {1228, 0, 1234, 474};
  in.front_pane = {6, 32, 614, 374};
  in.rear_pane = {620, 32, 1228, 374};
  in.bottom_panel = {0, 374, 1234, 474};
  in.title_bar = {0, 0, 1234, 32};
  return in;
}

TEST(Relayout, PanesShareTheWidthAndTheRowStaysCentred) {
  const LayoutResult at_skin = ComputeLayout(SkinLike(1234, 474));
  EXPECT_EQ(at_skin.front_pane, (Rect{6, 32, 614, 374}));
  EXPECT_EQ(at_skin.rear_pane, (Rect{620, 32, 1228, 374}));
  EXPECT_EQ(at_skin.divider, (Rect{614, 0, 620, 474}));
  EXPECT_EQ(at_skin.row_dx, 0);
  EXPECT_EQ(at_skin.title_dx, 0);

  const LayoutResult wide = ComputeLayout(SkinLike(1434, 574));
  EXPECT_EQ(wide.bottom_panel, (Rect{0, 474, 1434, 574}));
  EXPECT_EQ(wide.front_pane, (Rect{6, 32, 714, 474}));
  EXPECT_EQ(wide.divider, (Rect{714, 0, 720, 574}));
  EXPECT_EQ(wide.rear_pane, (Rect{720, 32, 1428, 474}));
  EXPECT_EQ(wide.right_border, (Rect{1428, 0, 1434, 574}));
  EXPECT_EQ(wide.left_border, (Rect{0, 0, 6, 574}));
  EXPECT_EQ(wide.title_bar, (Rect{0, 0, 1434, 32}));
  EXPECT_EQ(wide.row_dx, 100);
  EXPECT_EQ(wide.title_dx, 200);
}

TEST(Relayout, PositionSliderKeepsItsRightGapAndPlaylistButtonCentres) {
  const Rect slider{16, 10, 1220, 26};  // 14 from the panel's right edge at 1234
  EXPECT_EQ(PositionSliderRect(slider, 1234, 1434), (Rect{16, 10, 1420, 26}));
  EXPECT_EQ(PositionSliderRect(slider, 1234, 10), (Rect{16, 10, 16, 26}));  // never inverted
  EXPECT_EQ(CentredButtonRect(Rect{590, 86, 646, 100}, 1434), (Rect{689, 86, 745, 100}));
}

TEST(BorderDrag, BandFollowsTheDraggedEdgeOrCorner) {
  const Rect start{100, 50, 1334, 524};
  EXPECT_EQ(DragBand(start, DRAG_LEFT, 80, 999), (Rect{80, 50, 1334, 524}));
  EXPECT_EQ(DragBand(start, DRAG_BOTTOM_RIGHT, 1400, 600), (Rect{100, 50, 1400, 600}));
  EXPECT_EQ(DragBand(start, DRAG_TOP_LEFT, 90, 40), (Rect{90, 40, 1334, 524}));
  // Dragging an edge past the opposite one never turns the band inside out.
  EXPECT_EQ(DragBand(start, DRAG_RIGHT, 20, 0), (Rect{100, 50, 100, 524}));
}

TEST(BorderDrag, EndKeepsTheSkinSizeAndEvenPaneWidths) {
  DragLimits l;
  l.skin_width = 1234;
  l.skin_height = 474;
  l.left_w = 6;
  l.divider_w = 6;
  l.right_w = 6;
  l.pane_top = 32;
  l.bottom_h = 100;
  // Left edge dragged to the right beyond the minimum: the right edge stays put.
  EXPECT_EQ(FinishDrag(Rect{500, 50, 1334, 524}, DRAG_LEFT, l), (Rect{100, 50, 1334, 524}));
  // Right edge too far left: the left edge stays.
  EXPECT_EQ(FinishDrag(Rect{100, 50, 700, 524}, DRAG_RIGHT, l), (Rect{100, 50, 1334, 524}));
  // Height below the skin: the top moves unless the bottom was dragged.
  EXPECT_EQ(FinishDrag(Rect{100, 300, 1334, 400}, DRAG_TOP, l), (Rect{100, -74, 1334, 400}));
  EXPECT_EQ(FinishDrag(Rect{100, 50, 1334, 60}, DRAG_BOTTOM, l), (Rect{100, 50, 1334, 524}));

  struct Case {
    int width, grow;
  };
  // Pane area n = width - 18: odd grows 1; 2 modulo 4 grows 2; a multiple of 4 stays.
  const Case widths[] = {{1300, 2}, {1301, 1}, {1302, 0}, {1303, 1}};
  for (const Case& c : widths) {
    const Rect r = FinishDrag(Rect{0, 0, c.width, 474}, DRAG_RIGHT, l);
    EXPECT_EQ(r.width(), c.width + c.grow) << c.width;
  }
  // m = height - 132: odd grows the bottom by 1.
  EXPECT_EQ(FinishDrag(Rect{0, 0, 1302, 501}, DRAG_BOTTOM, l).height(), 502);
  EXPECT_EQ(FinishDrag(Rect{0, 0, 1302, 500}, DRAG_BOTTOM, l).height(), 500);
}

TEST(CardDetection, FirstRemovableDriveWithTheLabelInAnyCase) {
  auto drive = [](std::string root, std::string label, bool removable) {
    DriveInfo d;
    d.root = std::move(root);
    d.label = std::move(label);
    d.has_label = !d.label.empty();
    d.removable = removable;
    return d;
  };
  EXPECT_EQ(FindCardDrive({}), -1);
  EXPECT_EQ(FindCardDrive({drive("/", "QX410", false)}), -1);  // a fixed disk is not the card
  EXPECT_EQ(FindCardDrive({drive("/media/a", "USB", true), drive("/media/b", "qx410", true)}), 1);
  EXPECT_EQ(FindCardDrive({drive("/media/a", "QX410", true), drive("/media/b", "QX410", true)}), 0);
  EXPECT_EQ(FindCardDrive({drive("/media/a", "QX4100", true), drive("/media/b", "", true)}), -1);
}

TEST(TimeReadout, ElapsedAndTotalTimes) {
  const struct {
    double elapsed, total;
    const char* shown;
  } cases[] = {
      {0, 60, "00:00 / 01:00"},
      {12.97, 60, "00:12 / 01:00"},
      {59.999, 60, "00:59 / 01:00"},
      {3599, 3600, "59:59 / 1:00:00"},
      {3725, 7322, "1:02:05 / 2:02:02"},
      {-1, 60, "--:-- / 01:00"},
      {5, -3, "00:05 / --:--"},
      {std::numeric_limits<double>::quiet_NaN(), 1e300, "--:-- / --:--"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatTimeReadout(c.elapsed, c.total), c.shown) << c.elapsed << " " << c.total;
}

TEST(TimeReadout, RecordingClockFollowsTheClipsStart) {
  const struct {
    ClipStart start;
    double elapsed;
    const char* shown;
  } cases[] = {
      {{2024, 5, 17, 17, 42, 10}, 0, "2024-05-17 17:42:10"},
      {{2024, 5, 17, 17, 42, 10}, 51.9, "2024-05-17 17:43:01"},
      // Over midnight, the end of a month and of a leap February.
      {{2023, 12, 31, 23, 59, 30}, 45, "2024-01-01 00:00:15"},
      {{2024, 2, 28, 23, 59, 59}, 1, "2024-02-29 00:00:00"},
      {{2024, 2, 29, 23, 59, 59}, 1, "2024-03-01 00:00:00"},
      // A name that holds no date, or no position: nothing shown.
      {{0, 0, 0, 0, 0, 0}, 5, ""},
      {{2024, 13, 1, 0, 0, 0}, 5, ""},
      {{2024, 5, 17, 25, 0, 0}, 5, ""},
      {{2024, 5, 17, 17, 42, 10}, -1, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RecordingClockText(c.start, c.elapsed), c.shown)
        << c.start.year << "-" << c.start.month << "-" << c.start.day << " +" << c.elapsed;
}

GpsFix TimedFix(int h, int m, int sec, char status = 'A') {
  GpsFix f;
  f.status = status;
  f.is_rmc = 1;
  f.year = 2024;
  f.month = 5;
  f.day = 17;
  f.hour = h;
  f.minute = m;
  f.second = sec;
  return f;
}

// Seconds since 1970 of 2024-05-17 at a UTC time.
std::int64_t Utc(int h, int m, int sec) { return 1715904000 + h * 3600 + m * 60 + sec; }

TEST(TimeReadout, GpsStartIsWhatMostFixesAgreeOn) {
  // One fix a second from 08:42:13 UTC, as the receiver wrote them.
  std::vector<GpsFix> fixes;
  for (int i = 0; i < 10; ++i) fixes.push_back(TimedFix(8, 42, 13 + i));
  EXPECT_EQ(GpsClipStart(fixes.data(), 10), Utc(8, 42, 13));
  // The first complete sentence copied over the two before it, and the one before a gap
  // copied into it: the copies disagree, the real ones still win.
  fixes[0] = fixes[1] = fixes[2];
  fixes[6] = fixes[7] = fixes[5];
  EXPECT_EQ(GpsClipStart(fixes.data(), 10), Utc(8, 42, 13));
  // Void fixes and fixes without a date say nothing.
  std::vector<GpsFix> without(4, TimedFix(8, 0, 0, 'V'));
  without[1].status = 'A';
  without[1].year = 0;
  without[2] = GpsFix{};
  EXPECT_EQ(GpsClipStart(without.data(), 4), std::nullopt);
  without[3] = TimedFix(9, 0, 3);
  EXPECT_EQ(GpsClipStart(without.data(), 4), Utc(9, 0, 0));
  EXPECT_EQ(GpsClipStart(nullptr, 0), std::nullopt);
  EXPECT_FALSE(FixHasTime(TimedFix(8, 61, 0)));
  EXPECT_TRUE(FixHasTime(TimedFix(23, 59, 59)));
}

TEST(TimeReadout, GpsClockInTheRecordersZone) {
  // The computer's own zone is only the last resort; the tests fix it.
  setenv("TZ", "UTC", 1);
  tzset();
  const struct {
    ClipStart name;
    std::int64_t gps_start;
    double elapsed;
    const char* shown;
  } cases[] = {
      // A recorder nine hours east whose clock runs three seconds late.
      {{2024, 5, 17, 17, 42, 10}, Utc(8, 42, 13), 0, "2024-05-17 17:42:13"},
      {{2024, 5, 17, 17, 42, 10}, Utc(8, 42, 13), 50.5, "2024-05-17 17:43:03"},
      // Five minutes fast, in a zone of half hours west, over midnight.
      {{2024, 5, 16, 20, 35, 0}, Utc(0, 0, 0), 90, "2024-05-16 20:31:30"},
      // In step with UTC.
      {{2024, 5, 17, 8, 42, 13}, Utc(8, 42, 13), 1, "2024-05-17 08:42:14"},
      // A clock never set: the computer's zone.
      {{2000, 1, 1, 0, 0, 0}, Utc(8, 42, 13), 2, "2024-05-17 08:42:15"},
      {{0, 0, 0, 0, 0, 0}, Utc(8, 42, 13), 0, "2024-05-17 08:42:13"},
      {{2024, 5, 17, 17, 42, 10}, Utc(8, 42, 13), -1, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GpsClockText(c.gps_start, c.name, c.elapsed), c.shown)
        << c.name.hour << ":" << c.name.minute << " +" << c.elapsed;
  setenv("TZ", "Asia/Tokyo", 1);
  tzset();
  EXPECT_EQ(GpsClockText(Utc(8, 42, 13), {2000, 1, 1, 0, 0, 0}, 0), "2024-05-17 17:42:13");
  unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace kavrin
