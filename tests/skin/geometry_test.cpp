#include "skin/geometry.h"

#include <gtest/gtest.h>

using namespace kavrin;

TEST(Tiling, PiecesCoverTheDestinationAndClipTheLast) {
  EXPECT_EQ(TilePieces(0, 25, 10), (std::vector<TilePiece>{{0, 10}, {10, 10}, {20, 5}}));
  // The second argument is the end, not a length: pieces start at 5 and 15 and stop at 25.
  EXPECT_EQ(TilePieces(5, 25, 10), (std::vector<TilePiece>{{5, 10}, {15, 10}}));
  EXPECT_EQ(TilePieces(0, 3, 10), (std::vector<TilePiece>{{0, 3}}));
  // A tile size of zero could never advance, so the result must be empty.
  EXPECT_TRUE(TilePieces(0, 25, 0).empty());
  EXPECT_TRUE(TilePieces(10, 10, 4).empty());
}

TEST(SliderGeometry, MiddlePositionPutsTheThumbInTheMiddleOfTheTrack) {
  SliderGeometry g{0, 200, 4, 4, 11, 0, 128};
  EXPECT_EQ(g.track_start(), 9);
  // Half the 11 px thumb, rounded down to 5, is kept free at each end: 200 - 4 - 4 - 2 * 5 = 182,
  // starting at 4 + 5 = 9.
  EXPECT_EQ(g.track_length(), 182);
  EXPECT_EQ(g.ThumbCentre(64), g.track_start() + g.track_length() / 2);
  EXPECT_EQ(g.ThumbLeft(0), 4);
  EXPECT_EQ(g.ThumbLeft(128) + g.thumb_width, 200 - 4 + 1);  // half thumb rounds down
}

TEST(SliderGeometry, PositionFromXTakesTheNearestStepAndClamps) {
  SliderGeometry g{0, 200, 4, 4, 11, 0, 128};
  struct {
    int x, pos;
  } cases[] = {{-50, 0}, {9, 0}, {100, 64}, {101, 65}, {191, 128}, {500, 128}};
  for (auto c : cases) EXPECT_EQ(g.PositionFromX(c.x), c.pos) << c.x;
  // A click on the mark of a step (its thumb centre) picks that step, wherever steps are
  // wider than a pixel, as on the seven-step speed slider.
  for (const SliderGeometry& s :
       {SliderGeometry{0, 90, 3, 3, 11, 0, 6}, SliderGeometry{0, 77, 0, 0, 9, 0, 6},
        SliderGeometry{0, 400, 2, 2, 13, 0, 100}})
    for (int p = s.range_min; p <= s.range_max; ++p)
      EXPECT_EQ(s.PositionFromX(s.ThumbCentre(p)), p) << p << " of " << s.range_max;
  SliderGeometry offset{0, 100, 0, 0, 10, 10, 20};
  EXPECT_EQ(offset.PositionFromX(5), 10);
  EXPECT_EQ(offset.PositionFromX(95), 20);
  EXPECT_EQ(offset.ThumbLeft(15), 45);
}

TEST(SliderGeometry, DegenerateTrackOrRangeDoesNotDivideByZero) {
  // Two half thumbs of 5 px use up the whole width of 10, so the track length is 0.
  SliderGeometry narrow{0, 10, 0, 0, 10, 0, 100};  // no room to move
  EXPECT_EQ(narrow.PositionFromX(5), 0);
  EXPECT_EQ(narrow.ThumbLeft(50), 0);
  SliderGeometry flat{0, 100, 0, 0, 10, 7, 7};
  EXPECT_EQ(flat.PositionFromX(80), 7);
  EXPECT_EQ(flat.ThumbLeft(7), 0);
}

TEST(StaticHitTest, CodesByEdgeMask) {
  const int w = 100, h = 40;
  const unsigned all = EDGE_LEFT | EDGE_RIGHT | EDGE_TOP | EDGE_BOTTOM;
  // The edge bands are 5 px deep, so at height 40 the bottom band covers y 35 to 39. A corner
  // needs both of its bits in the mask. The centre strip covers x 45 to 54, and an enabled edge
  // wins over it.
  struct {
    unsigned mask;
    int x, y, code;
  } cases[] = {
      {EDGE_LEFT | EDGE_BOTTOM, 0, 39, HIT_BOTTOM_LEFT},
      {EDGE_LEFT | EDGE_BOTTOM, 4, 35, HIT_BOTTOM_LEFT},
      {EDGE_LEFT | EDGE_BOTTOM, 5, 35, HIT_BOTTOM},
      {EDGE_LEFT | EDGE_BOTTOM, 4, 34, HIT_LEFT},
      {EDGE_LEFT | EDGE_BOTTOM, 0, 0, HIT_LEFT},      // top not enabled
      {EDGE_LEFT | EDGE_BOTTOM, 99, 39, HIT_BOTTOM},  // right not enabled
      {EDGE_LEFT | EDGE_BOTTOM, 50, 20, HIT_MOVE},
      {all, 0, 0, HIT_TOP_LEFT},
      {all, 99, 0, HIT_TOP_RIGHT},
      {all, 0, 39, HIT_BOTTOM_LEFT},
      {all, 99, 39, HIT_BOTTOM_RIGHT},
      {all, 99, 20, HIT_RIGHT},
      {all, 50, 0, HIT_TOP},
      {all, 50, 20, HIT_MOVE},
      {0, 0, 0, HIT_MOVE},
      {EDGE_CENTRE, 45, 20, HIT_CENTRE},
      {EDGE_CENTRE, 54, 0, HIT_CENTRE},
      {EDGE_CENTRE, 55, 20, HIT_MOVE},
      {EDGE_CENTRE, 44, 20, HIT_MOVE},
      {0, 50, 20, HIT_MOVE},  // strip only with its bit
      {EDGE_CENTRE | EDGE_TOP, 50, 2, HIT_TOP},
  };
  for (auto c : cases)
    EXPECT_EQ(StaticHitTest(w, h, c.mask, c.x, c.y), c.code)
        << "mask " << c.mask << " at " << c.x << "," << c.y;
}

TEST(AutoRepeat, HoldOf1700MsRepeatsThreeTimes) {
  using namespace std::chrono_literals;
  const auto t0 = AutoRepeat::Clock::time_point{} + 10s;
  AutoRepeat r;
  r.Start(t0);
  EXPECT_EQ(r.Due(t0 + 599ms), 0);
  // The first repeat falls due after 600 ms and later ones every 500 ms: 600, 1100, 1600.
  EXPECT_EQ(r.Due(t0 + 600ms), 1);
  EXPECT_EQ(r.next_due(), t0 + 1100ms);
  // Repeats already reported are not counted again, which leaves those at 1100 and 1600.
  EXPECT_EQ(r.Due(t0 + 1700ms), 2);
  r.Stop();
  EXPECT_EQ(r.Due(t0 + 5000ms), 0);

  AutoRepeat late;  // a wake-up that comes late still counts every repeat that fell due
  late.Start(t0);
  EXPECT_EQ(late.Due(t0 + 1700ms), 3);
}
