#pragma once
// Geometry and state rules of the skinned controls, free of any window code so that tests
// can call them without a display.
#include <chrono>
#include <vector>

namespace kavrin {

// Left/top inclusive, right/bottom exclusive.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  bool operator==(const Rect&) const = default;
};

// One block of a tiled image: where it starts along the tiling axis and how long it is.
struct TilePiece {
  int pos = 0;
  int length = 0;
  bool operator==(const TilePiece&) const = default;
};
// Repeats a piece of `piece_length` from `start` up to `end`, clipping the last block.
// Nothing for a zero-length piece.
std::vector<TilePiece> TilePieces(int start, int end, int piece_length);

// Horizontal slider mapping between positions and pixels.
struct SliderGeometry {
  int left = 0, right = 0;                // client extent
  int margin_left = 0, margin_right = 0;  // `margins`
  int thumb_width = 0;
  int range_min = 0, range_max = 100;

  int half_thumb() const { return thumb_width / 2; }
  int track_start() const { return left + margin_left + half_thumb(); }
  int track_length() const { return right - margin_right - half_thumb() - track_start(); }
  int PositionFromX(int x) const;  // the nearest step, clamped to the range
  int ThumbLeft(int position) const;
  int ThumbCentre(int position) const { return ThumbLeft(position) + half_thumb(); }
};

// Hit codes of a static used as a move/resize handle.
enum HitCode : int {
  HIT_MOVE = 1,
  HIT_LEFT = 10,
  HIT_RIGHT = 11,
  HIT_TOP = 12,
  HIT_TOP_LEFT = 13,
  HIT_TOP_RIGHT = 14,
  HIT_BOTTOM = 15,
  HIT_BOTTOM_LEFT = 16,
  HIT_BOTTOM_RIGHT = 17,
  HIT_CENTRE = 1000,
};
enum EdgeMask : unsigned {
  EDGE_LEFT = 0x1,
  EDGE_RIGHT = 0x2,
  EDGE_TOP = 0x4,
  EDGE_BOTTOM = 0x8,
  EDGE_CENTRE = 0x20,
};
// 5 x 5 corners and 5-pixel edges (only those enabled in `edge_mask`), a 10-pixel centre
// strip with EDGE_CENTRE, HIT_MOVE elsewhere.
int StaticHitTest(int width, int height, unsigned edge_mask, int x, int y);

// Auto-repeat of a held button: the first repeat after 600 ms, then one every 500 ms.
class AutoRepeat {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kFirstDelay{600};
  static constexpr std::chrono::milliseconds kInterval{500};

  void Start(Clock::time_point now);
  void Stop() { running_ = false; }
  bool running() const { return running_; }
  // Repeats that fell due up to `now` since the last call; each is one command.
  int Due(Clock::time_point now);
  // When the next repeat falls due (for the wake-up timer).
  Clock::time_point next_due() const { return next_; }

 private:
  bool running_ = false;
  Clock::time_point next_{};
};

}  // namespace kavrin
