/*
 * Turns a span of drive time into cuts of single clips. PlanDriveTime checks the span against
 * DriveLength, moves it onto the recorder's clock and finds the clip to begin in; PlanStretches
 * then walks on from that clip. PieceClipsOf supplies the input from a book. The walk relies on
 * clips sorted by start time.
 */
#include "export/drive_piece.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "library/drives.h"

namespace kavrin {
namespace {

// Shorter than any picture: what is left of a clip after rounding, not footage.
constexpr double kNothing = 0.01;

double End(const PieceClip& c) { return static_cast<double>(c.start) + c.duration; }

std::string Clock(double seconds) {
  // Rounding to tenths comes before the split, so 59.96 gives 0:01:00.0 and not 0:00:60.0.
  const long tenths = std::lround(std::max(0.0, seconds) * 10);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld.%ld", tenths / 36000, tenths / 600 % 60,
                tenths / 10 % 60, tenths % 10);
  return buf;
}

}  // namespace

std::vector<PieceStretch> PlanStretches(const std::vector<PieceClip>& clips, int first, double from,
                                        double end_time) {
  std::vector<PieceStretch> out;
  if (first < 0 || first >= static_cast<int>(clips.size())) return out;
  double cursor = 0;  // recorder time taken so far
  for (int k = first; k < static_cast<int>(clips.size()); ++k) {
    const PieceClip& c = clips[k];
    const double start = static_cast<double>(c.start);
    if (c.duration <= 0) continue;
    double at = from;
    if (k != first) {
      // Starts are sorted, so no later clip can begin before the end either.
      if (start >= end_time - kNothing) break;
      if (End(c) <= cursor + kPieceJointSlack) continue;
      // With time taken up to 60, a clip starting at 55 is entered at its second 5; one starting
      // at 59 is within the slack and plays from 0.
      at = cursor - start > kPieceJointSlack ? cursor - start : 0;
    }
    const double to = std::min(c.duration, end_time - start);
    if (to - at < kNothing) {
      if (k == first) break;
      continue;
    }
    out.push_back({k, at, to});
    cursor = start + to;
    if (cursor >= end_time - kNothing) break;
  }
  return out;
}

double DriveLength(const std::vector<PieceClip>& clips) {
  if (clips.empty()) return 0;
  double end = static_cast<double>(clips.front().start);
  // The last clip need not end last: an earlier, longer one can outlast it.
  for (const PieceClip& c : clips) end = std::max(end, End(c));
  return end - static_cast<double>(clips.front().start);
}

std::vector<PieceStretch> PlanDriveTime(const std::vector<PieceClip>& clips, double from, double to,
                                        std::string* why) {
  const double length = DriveLength(clips);
  auto refuse = [&](const std::string& text) {
    if (why) *why = text;
    return std::vector<PieceStretch>{};
  };
  if (clips.empty() || length <= 0) return refuse("the drive has no clip of known length");
  // Written as a negation so that a NaN on either side is refused too.
  if (!(to > from)) return refuse("--to must come after --from");
  if (from >= length)
    return refuse("--from " + Clock(from) + " is not inside the drive (" + Clock(length) +
                  " long)");
  // Up to a second beyond the end passes, because PlanStretches cuts each stretch at its clip's
  // duration. From 1e11 up the limit is not applied and the piece runs to the drive's end.
  if (to > length + kPieceJointSlack && to < 1e11)
    return refuse("--to " + Clock(to) + " is not inside the drive (" + Clock(length) + " long)");
  const double t0 = static_cast<double>(clips.front().start);
  const double at = t0 + from;
  // The clip holding the start; in a pause of the recording, the clip after it.
  int first = -1;
  for (int k = 0; k < static_cast<int>(clips.size()) && first < 0; ++k)
    if (clips[k].duration > 0 && static_cast<double>(clips[k].start) <= at && at < End(clips[k]))
      first = k;
  double first_from = first >= 0 ? at - static_cast<double>(clips[first].start) : 0;
  if (first < 0) {
    // With 60 s clips starting at 1000 and 1100, drive second 70 is 1070, in the pause, so the
    // second clip is taken from its second 0.
    for (int k = 0; k < static_cast<int>(clips.size()) && first < 0; ++k)
      if (clips[k].duration > 0 && static_cast<double>(clips[k].start) > at) first = k;
    first_from = 0;
  }
  std::vector<PieceStretch> out = PlanStretches(clips, first, first_from, t0 + to);
  if (out.empty()) return refuse("nothing was recorded between --from and --to");
  return out;
}

std::vector<PieceClip> PieceClipsOf(const DriveBook& book, int drive) {
  std::vector<PieceClip> out;
  if (drive < 0 || drive >= static_cast<int>(book.drives.size())) return out;
  for (int ci : book.drives[drive].clips)
    out.push_back({book.clips[ci].start, book.clips[ci].duration});
  return out;
}

}  // namespace kavrin
