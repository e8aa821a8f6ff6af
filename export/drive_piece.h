#pragma once
// A piece of a drive as stretches of its clips: where the piece starts and ends on the
// recorder's clock, which clips cover it and from where to where in each, so that the export
// shows every recorded second once and nothing twice.
#include <cstdint>
#include <string>
#include <vector>

namespace kavrin {

struct DriveBook;

// A clip of a drive, in the drive's order (by start time).
struct PieceClip {
  std::int64_t start = 0;  // recorder seconds of its first picture (from its name)
  double duration = 0;     // seconds; 0 when unknown
};

struct PieceStretch {
  int clip = 0;             // index into the clips given
  double from = 0, to = 0;  // seconds of that clip; to excluded
};

// Names carry whole seconds, so a clip that starts up to this much before the previous one's
// end is taken as following it straight on (the recorder's next file), not as an overlap.
constexpr double kPieceJointSlack = 1.0;

// The stretches from second `from` of clip `first` to recorder time `end_time` (excluded):
// the first clip from `from`, then every later clip that adds recorded time, each from where
// the one before ended (from its start when it follows straight on). Clips wholly inside
// what is taken (an event copy of a stretch already there) add nothing.
std::vector<PieceStretch> PlanStretches(const std::vector<PieceClip>& clips, int first, double from,
                                        double end_time);

// Seconds from the drive's first picture to the end of its last clip.
double DriveLength(const std::vector<PieceClip>& clips);

// The stretches of drive time [from, to) (seconds from the drive's start). Empty with a
// sentence in `why` when the times lie outside the drive or hold no picture.
std::vector<PieceStretch> PlanDriveTime(const std::vector<PieceClip>& clips, double from, double to,
                                        std::string* why);

// The clips of drive `drive` (0-based) of a book, in its order.
std::vector<PieceClip> PieceClipsOf(const DriveBook& book, int drive);

}  // namespace kavrin
