/*
 * Keeps the start and end marks of a piece and turns them into slider positions, texts and a file
 * name. A mark is a clip index plus seconds in that clip, compared by clip first. The setters keep
 * the start before the end by dropping the older mark when the new one contradicts it.
 */
#include "export/piece_marks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kavrin {

void PieceMarks::SetStart(double seconds, int clip) {
  // Raised to 0 because -1 is the value given to a dropped mark.
  start_ = seconds < 0 ? 0 : seconds;
  start_clip_ = clip;
  if (has_end() && (end_clip_ < clip || (end_clip_ == clip && end_ <= start_))) end_ = -1;
}

void PieceMarks::SetEnd(double seconds, int clip) {
  end_ = seconds < 0 ? 0 : seconds;
  end_clip_ = clip;
  if (has_start() && (start_clip_ > clip || (start_clip_ == clip && start_ >= end_))) start_ = -1;
}

double PieceMarks::PieceTo(double clip_duration, double frame_rate) const {
  if (!has_end()) return clip_duration;
  // The marked picture belongs to the piece, but the end is excluded, so one frame is added: 10 s
  // at 25 frames a second gives 10.04. With an unknown duration of 0 no cap applies.
  const double after = end_ + (frame_rate > 0 ? 1 / frame_rate : 0);
  return clip_duration > 0 && after > clip_duration ? clip_duration : after;
}

int MarkSliderPosition(double seconds, double duration, int max) {
  if (duration <= 0 || max <= 0) return 0;
  const double f = seconds / duration;
  if (f <= 0) return 0;
  if (f >= 1) return max;
  // With max 1000, second 30 of 120 lands on 250.
  return static_cast<int>(std::lround(f * max));
}

int MarkSliderPosition(double seconds, int mark_clip, int clip, double duration, int max) {
  // A mark in another clip is pinned to the end of the slider nearest to it.
  if (mark_clip < clip) return 0;
  if (mark_clip > clip) return std::max(max, 0);
  return MarkSliderPosition(seconds, duration, max);
}

std::string FormatClockPiece(int first_start, double from, int last_start, double to,
                             double length) {
  auto clock = [](double s) {
    // The remainder is taken after rounding, so times past midnight wrap: 86390 + 15 gives
    // 00:00:05.0, and 86399.96 gives 00:00:00.0.
    const long tenths = std::lround(s * 10) % (86400L * 10);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld.%ld", tenths / 36000, tenths / 600 % 60,
                  tenths / 10 % 60, tenths % 10);
    return std::string(buf);
  };
  char buf[32];
  std::snprintf(buf, sizeof buf, "  (%.1f s)", std::max(0.0, length));
  return clock(first_start + std::max(0.0, from)) + " \u2013 " +
         clock(last_start + std::max(0.0, to)) + buf;
}

std::string FormatPieceTime(double seconds) {
  if (seconds < 0) seconds = 0;
  // Rounded before the hour test, so 3599.96 is shown as 1:00:00.0.
  const long tenths = std::lround(seconds * 10);
  const long s = tenths / 10;
  char buf[48];
  if (s >= 3600)
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld.%ld", s / 3600, s / 60 % 60, s % 60,
                  tenths % 10);
  else
    std::snprintf(buf, sizeof buf, "%02ld:%02ld.%ld", s / 60, s % 60, tenths % 10);
  return buf;
}

std::string FormatPiece(double from, double to) {
  char buf[32];
  // The length uses the unrounded times and may differ from the shown ones by a tenth: 0.04 to
  // 1.06 reads 00:00.0 to 00:01.1 but 1.0 s.
  std::snprintf(buf, sizeof buf, "  (%.1f s)", to > from ? to - from : 0.0);
  return FormatPieceTime(from) + " \u2013 " + FormatPieceTime(to) + buf;
}

std::string DefaultExportName(const std::string& clip_path, double from, double to) {
  std::string name = clip_path.substr(clip_path.find_last_of('/') + 1);
  const std::size_t dot = name.find_last_of('.');
  // A dot in first place is part of the name, not the start of an extension.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  if (name.empty()) name = "export";
  char buf[48];
  // Rounded outwards to cover the piece: b.mp4 from 12.3 to 20.1 gives b_12-21.mp4.
  std::snprintf(buf, sizeof buf, "_%ld-%ld.mp4", static_cast<long>(std::floor(from)),
                static_cast<long>(std::ceil(to)));
  return name + buf;
}

}  // namespace kavrin
