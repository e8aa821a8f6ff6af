/*
 * Computes where the parts of skinned controls go and what a pixel means: tile blocks, slider
 * positions, drag-handle zones and the repeats a held button owes. The functions work on plain
 * numbers; AutoRepeat alone keeps state, a deadline that Start sets and Due moves forward.
 */
#include "skin/geometry.h"

#include <algorithm>

namespace kavrin {

std::vector<TilePiece> TilePieces(int start, int end, int piece_length) {
  std::vector<TilePiece> out;
  // A step of zero or less would never reach end.
  if (piece_length <= 0) return out;
  for (int x = start; x < end; x += piece_length)
    out.push_back({x, std::min(piece_length, end - x)});
  return out;
}

int SliderGeometry::PositionFromX(int x) const {
  const int len = track_length();
  if (len <= 0 || range_max <= range_min) return range_min;
  // To the nearest step: a click on a step's mark (where its thumb centre is drawn) picks
  // that step, not the one to its left.
  const long long offset = x - track_start();
  if (offset <= 0) return range_min;
  // Adding len before dividing by 2 * len rounds to nearest: with range 0..100 and len 200, offset
  // 50 gives 25 and offset 51 gives 26.
  const long long p =
      range_min + (2 * static_cast<long long>(range_max - range_min) * offset + len) / (2 * len);
  return static_cast<int>(std::clamp<long long>(p, range_min, range_max));
}

int SliderGeometry::ThumbLeft(int position) const {
  const int base = left + margin_left;
  const int len = track_length();
  if (len <= 0 || range_max <= range_min) return base;
  position = std::clamp(position, range_min, range_max);
  return base + static_cast<int>(static_cast<long long>(position - range_min) * len /
                                 (range_max - range_min));
}

int StaticHitTest(int width, int height, unsigned edge_mask, int x, int y) {
  constexpr int kEdge = 5;
  const bool left = (edge_mask & EDGE_LEFT) && x < kEdge;
  const bool right = (edge_mask & EDGE_RIGHT) && x >= width - kEdge;
  const bool top = (edge_mask & EDGE_TOP) && y < kEdge;
  const bool bottom = (edge_mask & EDGE_BOTTOM) && y >= height - kEdge;
  // Corners go first, since a corner pixel also passes both edge tests.
  if (top && left) return HIT_TOP_LEFT;
  if (top && right) return HIT_TOP_RIGHT;
  if (bottom && left) return HIT_BOTTOM_LEFT;
  if (bottom && right) return HIT_BOTTOM_RIGHT;
  if (left) return HIT_LEFT;
  if (right) return HIT_RIGHT;
  if (top) return HIT_TOP;
  if (bottom) return HIT_BOTTOM;
  if ((edge_mask & EDGE_CENTRE) && x >= width / 2 - 5 && x < width / 2 + 5) return HIT_CENTRE;
  return HIT_MOVE;
}

void AutoRepeat::Start(Clock::time_point now) {
  running_ = true;
  next_ = now + kFirstDelay;
}

int AutoRepeat::Due(Clock::time_point now) {
  int n = 0;
  while (running_ && now >= next_) {
    ++n;
    // Stepping from the old deadline keeps the rhythm when calls come late: polled 1700 ms after
    // Start, this counts 600, 1100 and 1600 and leaves 2100.
    next_ += kInterval;
  }
  return n;
}

}  // namespace kavrin
