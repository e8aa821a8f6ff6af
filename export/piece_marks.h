#pragma once
// The start and end marks of the piece to export, set on the playing clip's front time line.
// Marks may lie in different clips of one drive: each carries its clip's place in the drive.
#include <string>

namespace kavrin {

class PieceMarks {
 public:
  // A start after the end (or an end before the start) drops the other mark: the user is
  // beginning a new piece.
  // `clip`: the clip's place in the drive (0 when marks stay within one clip).
  void SetStart(double seconds, int clip = 0);
  void SetEnd(double seconds, int clip = 0);
  void Clear() { start_ = end_ = -1; }
  bool has_start() const { return start_ >= 0; }
  bool has_end() const { return end_ >= 0; }
  double start() const { return start_; }
  double end() const { return end_; }
  int start_clip() const { return start_clip_; }
  int end_clip() const { return end_clip_; }

  // The piece: from the start mark (or the clip's start) to the end mark (or the clip's end);
  // the pictures at both marks belong to it.
  double PieceFrom() const { return has_start() ? start_ : 0; }
  double PieceTo(double clip_duration, double frame_rate) const;

 private:
  double start_ = -1, end_ = -1;
  int start_clip_ = 0, end_clip_ = 0;
};

// Where a mark of clip `mark_clip` shows on the slider of clip `clip`: its place in that
// clip, the start of the slider for a mark in an earlier clip, the end for a later one.
int MarkSliderPosition(double seconds, int mark_clip, int clip, double duration, int max);

// A piece over several clips on the recorder's clock: "10:30:01.5 – 10:30:04.5  (3.0 s)";
// `first_start` and `last_start` are the clips' seconds of the day from their names.
std::string FormatClockPiece(int first_start, double from, int last_start, double to,
                             double length);

// Where a mark sits on a slider of range 0..max for a clip of `duration` seconds.
int MarkSliderPosition(double seconds, double duration, int max);

// "mm:ss.t" (or "h:mm:ss.t" from an hour on).
std::string FormatPieceTime(double seconds);
// "00:01.5 – 00:04.5  (3.0 s)".
std::string FormatPiece(double from, double to);
// The file name offered for a piece: the clip's name without extension, then the piece's
// start and end in whole seconds: "2017_0125_103000_NOR_0001_12-31.mp4".
std::string DefaultExportName(const std::string& clip_path, double from, double to);

}  // namespace kavrin
