/*
 * Holds the calculations behind the view: clock and time texts, speed, window layout, border
 * dragging and the search for the card drive. Clock times go through NameSeconds, which rejects
 * impossible dates before anything is computed from them; GpsClipStart finds a start from the
 * fixes and GpsClockText shifts such a start into local time. DragBand gives the rectangle during
 * a drag, and FinishDrag adjusts one to sizes that ComputeLayout can split evenly.
 */
#include "shell/view_rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>

#include "library/clip_name.h"
#include "library/wall_clock.h"

namespace kavrin {

std::string FormatClipTime(double seconds) {
  // The negated comparison also catches NaN. The upper limit is 99999:59:59. Fractions are
  // dropped: 125.9 gives "02:05" and 3725 gives "1:02:05".
  if (!(seconds >= 0) || seconds > 359999999.0) return "--:--";
  const long long s = static_cast<long long>(seconds);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%02lld:%02lld", s / 60, s % 60);
  return text;
}

std::string FormatTimeReadout(double elapsed_s, double total_s) {
  return FormatClipTime(elapsed_s) + " / " + FormatClipTime(total_s);
}

namespace {

// Second 60 is allowed for a leap second.
bool ValidStart(const ClipStart& start) {
  return start.year >= 1970 && start.month >= 1 && start.month <= 12 && start.day >= 1 &&
         start.day <= 31 && start.hour >= 0 && start.hour <= 23 && start.minute >= 0 &&
         start.minute <= 59 && start.second >= 0 && start.second <= 60;
}

// The seconds since 1970 of a name's wall-clock time; nothing for an impossible one.
std::optional<std::int64_t> NameSeconds(const ClipStart& start) {
  if (!ValidStart(start)) return std::nullopt;
  const std::int64_t at =
      WallSeconds(start.year, start.month, start.day, start.hour, start.minute, start.second);
  if (at == -1) return std::nullopt;
  return at;
}

}  // namespace

std::string RecordingClockText(const ClipStart& start, double elapsed_s) {
  // Rejects NaN and negative times, and keeps the cast to an integer within range.
  if (!(elapsed_s >= 0) || elapsed_s > 1e9) return {};
  // The recorder writes its own clock time into the name.
  const std::optional<std::int64_t> at = NameSeconds(start);
  if (!at) return {};
  return FormatWallClock(*at + static_cast<std::int64_t>(elapsed_s));
}

bool FixHasTime(const GpsFix& fix) {
  return fix.status == 'A' && fix.year >= 2000 && fix.year < 2100 &&
         NameSeconds({fix.year, fix.month, fix.day, fix.hour, fix.minute, fix.second}).has_value();
}

// Each usable fix votes for a start: its time minus its index, taking one fix per second. Times
// 102, 102, 102, 103 vote for 102, 101, 100, 100, so 100 wins although the first two fixes repeat
// a later time.
std::optional<std::int64_t> GpsClipStart(const GpsFix* fixes, int count) {
  if (!fixes || count <= 0) return std::nullopt;
  std::map<std::int64_t, int> votes;
  for (int i = 0; i < count; ++i) {
    const GpsFix& f = fixes[i];
    if (!FixHasTime(f)) continue;
    // FixHasTime has already shown that NameSeconds yields a value, so the dereference holds.
    ++votes[*NameSeconds({f.year, f.month, f.day, f.hour, f.minute, f.second}) - i];
  }
  if (votes.empty()) return std::nullopt;
  // Ties go to the earliest start: the first fixes are the ones copied backwards.
  auto best = votes.begin();
  // The map is ordered by start time and the comparison is strict, so an equal count does not
  // displace an earlier start.
  for (auto it = votes.begin(); it != votes.end(); ++it)
    if (it->second > best->second) best = it;
  return best->first;
}

std::string GpsClockText(std::int64_t gps_start, const ClipStart& name_start, double elapsed_s) {
  if (!(elapsed_s >= 0) || elapsed_s > 1e9) return {};
  constexpr std::int64_t kQuarter = 15 * 60, kWidestZone = 14 * 3600;
  std::int64_t zone = 0;
  const std::optional<std::int64_t> named = NameSeconds(name_start);
  const std::int64_t apart = named ? *named - gps_start : INT64_MAX;
  // The zone is the gap between the name's clock and GPS time, rounded to a quarter hour, so a
  // small clock error drops out: 32430 s is 36.03 quarters, giving 32400 s or 9 hours. Without a
  // name time, or with a gap too wide for a zone, the computer's own zone at that moment is used,
  // and UTC if that lookup fails.
  if (named && apart <= kWidestZone + kQuarter && apart >= -kWidestZone - kQuarter) {
    const double q = std::round(static_cast<double>(apart) / kQuarter);
    zone = static_cast<std::int64_t>(q) * kQuarter;
  } else {
    const auto at = static_cast<std::time_t>(gps_start);
    std::tm local{};
    if (localtime_r(&at, &local)) zone = local.tm_gmtoff;
  }
  return FormatWallClock(gps_start + zone + static_cast<std::int64_t>(elapsed_s));
}

// Positions 0 to 2 give -4, -3, -2 and positions 3 to 6 give 1, 2, 3, 4, so 0 and -1 never occur.
int SpeedRate(int position) {
  position = std::clamp(position, 0, 6);
  return position < 3 ? position - 4 : position - 2;
}

int SpeedValueFor(double v, bool has_record, int container, int header_telemetry) {
  if (!has_record || !(v >= 0)) return -1;
  // 1.852 converts knots to km/h, and adding 0.5 before truncating rounds to the nearest: 50
  // becomes 92.6 and shows as 93. In the other case the value is only truncated, so 50.7 shows as
  // 50.
  const double shown = container == CONTAINER_MOV || header_telemetry == 1
                           ? std::trunc(v * 1.852 + 0.5)
                           : std::trunc(v);
  // A damaged fix can hold any number; one no int holds is no speed.
  if (!(shown <= static_cast<double>(std::numeric_limits<int>::max()))) return -1;
  return static_cast<int>(shown);
}

LayoutResult ComputeLayout(const LayoutInput& in) {
  LayoutResult out;
  const int W = in.width, H = in.height;
  const int wL = in.left_border.width(), wD = in.divider.width(), wR = in.right_border.width();
  const int h = in.bottom_panel.height();
  out.bottom_panel = {0, H - h, W, H};
  // Both panes get the same width; with W 1000 and three strips of 10 each, it is 485. An odd
  // remainder would leave one pixel uncovered before the right border.
  const int half = (W - wL - wD - wR) / 2;
  const int pane_h = H - h - in.front_pane.top;
  out.front_pane = {in.front_pane.left, in.front_pane.top, in.front_pane.left + half,
                    in.front_pane.top + pane_h};
  out.divider = {wL + half, 0, wL + half + wD, H};
  out.rear_pane = {wL + wD + half, in.front_pane.top, wL + wD + 2 * half,
                   in.front_pane.top + pane_h};
  out.row_dx = (W - in.skin_width) / 2;
  out.left_border = {0, 0, wL, H};
  out.right_border = {W - wR, 0, W, H};
  out.title_bar = {0, 0, W, in.title_bar.height()};
  // The full surplus over the skin's width, which keeps a distance to the right edge, whereas
  // row_dx is half of it and centres.
  out.title_dx = W - in.skin_width;
  return out;
}

// Keeps the skin's gap to the right: a slider ending at 780 in a panel of 800 ends at 980 in one
// of 1000. The right side never falls below the left.
Rect PositionSliderRect(const Rect& slider, int skin_panel_width, int panel_width) {
  const int right_gap = skin_panel_width - slider.right;
  return {slider.left, slider.top, std::max(slider.left, panel_width - right_gap), slider.bottom};
}

Rect CentredButtonRect(const Rect& button, int panel_width) {
  const int x = (panel_width - button.width()) / 2;
  return {x, button.top, x + button.width(), button.bottom};
}

namespace {
// A corner counts for both of its sides, so one drag can move two edges.
bool MovesLeft(int e) { return e == DRAG_LEFT || e == DRAG_TOP_LEFT || e == DRAG_BOTTOM_LEFT; }
bool MovesRight(int e) { return e == DRAG_RIGHT || e == DRAG_TOP_RIGHT || e == DRAG_BOTTOM_RIGHT; }
bool MovesTop(int e) { return e == DRAG_TOP || e == DRAG_TOP_LEFT || e == DRAG_TOP_RIGHT; }
bool MovesBottom(int e) {
  return e == DRAG_BOTTOM || e == DRAG_BOTTOM_LEFT || e == DRAG_BOTTOM_RIGHT;
}
}  // namespace

Rect DragBand(const Rect& start, int edge, int cursor_x, int cursor_y) {
  Rect r = start;
  if (MovesLeft(edge)) r.left = cursor_x;
  if (MovesRight(edge)) r.right = cursor_x;
  if (MovesTop(edge)) r.top = cursor_y;
  if (MovesBottom(edge)) r.bottom = cursor_y;
  // Dragging an edge past its opposite gives an empty band, not a negative size.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

Rect FinishDrag(Rect r, int edge, const DragLimits& l) {
  // The minimum size is restored on the dragged side, so the opposite edge stays where it was.
  if (r.width() < l.skin_width) {
    if (MovesRight(edge))
      r.right = r.left + l.skin_width;
    else
      r.left = r.right - l.skin_width;
  }
  if (r.height() < l.skin_height) {
    if (MovesBottom(edge))
      r.bottom = r.top + l.skin_height;
    else
      r.top = r.bottom - l.skin_height;
  }
  // n is the width both panes share, and it ends even so that halving it loses no pixel. An even n
  // with odd halves grows by 2: 970 becomes 972, or 486 per pane.
  const int n = r.width() - l.left_w - l.divider_w - l.right_w;
  if (n % 2 != 0)
    r.right += 1;
  else if ((n / 2) % 2 != 0)
    r.right += 2;
  const int m = r.height() - l.pane_top - l.bottom_h;
  if (m % 2 != 0) r.bottom += 1;
  return r;
}

// Returns the index of the first match in the list, or -1. Only the drive's label is upper-cased,
// so kCardLabel must be in capitals itself.
int FindCardDrive(const std::vector<DriveInfo>& drives) {
  for (std::size_t i = 0; i < drives.size(); ++i) {
    const DriveInfo& d = drives[i];
    if (!d.removable || !d.has_label) continue;
    std::string label = d.label;
    for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (label == kCardLabel) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace kavrin
