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
  EXPECT_EQ(DefaultExportName("/x/.AVI", 0, 1), ".AVI_0-1.mp4");
}

}  // namespace
}  // namespace kavrin
