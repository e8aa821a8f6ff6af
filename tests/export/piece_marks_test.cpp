// The piece marks: what a start or end mark does to the other, and how the piece reads.
#include "export/piece_marks.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

TEST(PieceMarks, MarksMakeAPieceAndAMarkOnTheWrongSideStartsANewOne) {
  PieceMarks m;
  EXPECT_EQ(m.PieceFrom(), 0);
  EXPECT_EQ(m.PieceTo(60, 30), 60) << "without marks: the whole clip";
  m.SetStart(5);
  m.SetEnd(12);
  EXPECT_EQ(m.PieceFrom(), 5);
  // The picture at the end mark belongs to the piece.
  EXPECT_DOUBLE_EQ(m.PieceTo(60, 30), 12 + 1.0 / 30);
  m.SetEnd(3);  // before the start: the start goes
  EXPECT_FALSE(m.has_start());
  EXPECT_EQ(m.end(), 3);
  m.SetStart(3);  // at the end: the end goes
  EXPECT_FALSE(m.has_end());
  EXPECT_EQ(m.start(), 3);
  m.SetEnd(59.99);
  EXPECT_EQ(m.PieceTo(60, 30), 60) << "never past the clip";
  m.SetStart(-1);
  EXPECT_EQ(m.start(), 0);
  m.Clear();
  EXPECT_FALSE(m.has_start() || m.has_end());
}

TEST(PieceMarks, MarksInDifferentClipsOfADriveKeepTheirOrder) {
  PieceMarks m;
  m.SetStart(50, 0);
  m.SetEnd(5, 1);  // earlier in its clip, but in the next clip: a piece across the joint
  EXPECT_TRUE(m.has_start() && m.has_end());
  EXPECT_EQ(m.start_clip(), 0);
  EXPECT_EQ(m.end_clip(), 1);
  m.SetStart(55, 2);  // after the end's clip: a new piece begins
  EXPECT_FALSE(m.has_end());
  m.SetEnd(59, 1);  // before the start's clip: the start goes
  EXPECT_FALSE(m.has_start());
  EXPECT_EQ(m.end_clip(), 1);
  m.SetStart(10, 1);
  m.SetEnd(20, 3);
  m.SetStart(30, 3);  // past the end in the end's own clip
  EXPECT_FALSE(m.has_end());
  // On the slider of each clip: its own marks in place, earlier ones at the start, later
  // ones at the end.
  struct {
    double t;
    int mark_clip, clip, position;
  } cases[] = {{30, 3, 3, 900}, {30, 1, 3, 0}, {30, 4, 3, 1800}, {0, 3, 2, 1800}};
  for (const auto& c : cases)
    EXPECT_EQ(MarkSliderPosition(c.t, c.mark_clip, c.clip, 60, 1800), c.position)
        << c.mark_clip << " on " << c.clip;
}

TEST(PieceMarks, SliderPositions) {
  struct {
    double t, duration;
    int max, position;
  } cases[] = {{0, 60, 1800, 0},     {30, 60, 1800, 900},  {59.99, 60, 1800, 1800},
               {70, 60, 1800, 1800}, {-1, 60, 1800, 0},    {5, 0, 1800, 0},
               {5, 60, 0, 0},        {1.0 / 3, 1, 100, 33}};
  for (const auto& c : cases)
    EXPECT_EQ(MarkSliderPosition(c.t, c.duration, c.max), c.position) << c.t << " " << c.duration;
}

TEST(PieceMarks, PieceTextsAndFileName) {
  EXPECT_EQ(FormatPieceTime(0), "00:00.0");
  EXPECT_EQ(FormatPieceTime(75.46), "01:15.5");
  EXPECT_EQ(FormatPieceTime(3725.04), "1:02:05.0");
  EXPECT_EQ(FormatPiece(5, 12.1), "00:05.0 \u2013 00:12.1  (7.1 s)");
  EXPECT_EQ(DefaultExportName("/card/NORMAL/2017_0125_103000_NOR_0001.AVI", 5.2, 12.1),
            "2017_0125_103000_NOR_0001_5-13.mp4");
  EXPECT_EQ(DefaultExportName("clip", 0, 60), "clip_0-60.mp4");
  // Across clips, on the recorder's clock (10:30:00 and 10:31:00 in the names).
  EXPECT_EQ(FormatClockPiece(37800, 55, 37860, 5.03, 10.03),
            "10:30:55.0 \u2013 10:31:05.0  (10.0 s)");
  EXPECT_EQ(FormatClockPiece(86399, 0.5, 0, 1, 1.5), "23:59:59.5 \u2013 00:00:01.0  (1.5 s)");
  EXPECT_EQ(DefaultExportName("/x/.AVI", 0, 1), ".AVI_0-1.mp4");
}

}  // namespace
}  // namespace kavrin
