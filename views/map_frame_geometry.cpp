/*
 * Does stateless rectangle arithmetic for two jobs: placing the frame's pieces in a client area,
 * and turning an edge drag into a new frame rectangle. In a drag, RubberBandRect moves the named
 * edges to the cursor, and MapFrameResizeResult then runs KeepAspect and EnforceMinimumSize on the
 * outline. The hit code has to be the same in all these steps, because each one reads from it
 * which edge moves and which stays put.
 */
#include "views/map_frame_geometry.h"

#include <algorithm>
#include <cstdint>

namespace kavrin {

namespace {

Rect AtSize(int left, int top, int width, int height) {
  return Rect{left, top, left + std::max(width, 0), top + std::max(height, 0)};
}

// A corner code satisfies one horizontal and one vertical helper, so HIT_TOP_LEFT moves both left
// and top, while a plain edge code satisfies just one.
bool MovesLeft(int hit) { return hit == HIT_LEFT || hit == HIT_TOP_LEFT || hit == HIT_BOTTOM_LEFT; }
bool MovesRight(int hit) {
  return hit == HIT_RIGHT || hit == HIT_TOP_RIGHT || hit == HIT_BOTTOM_RIGHT;
}
bool MovesTop(int hit) { return hit == HIT_TOP || hit == HIT_TOP_LEFT || hit == HIT_TOP_RIGHT; }
bool MovesBottom(int hit) {
  return hit == HIT_BOTTOM || hit == HIT_BOTTOM_LEFT || hit == HIT_BOTTOM_RIGHT;
}

}  // namespace

MapFrameLayout LayoutMapFrameRects(const MapFrameSkin& skin, int width, int height,
                                   int bottom_height, Point map_origin) {
  MapFrameLayout l;
  l.bottom = AtSize(0, height - bottom_height, width, bottom_height);
  // The side bars take the full client height and the top bar the full width, so their rectangles
  // overlap in the corners.
  l.left = AtSize(0, 0, skin.left.width(), height);
  l.right = AtSize(width - skin.right.width(), 0, skin.right.width(), height);
  l.top = AtSize(0, 0, width, skin.top.height());
  // The button keeps its distance from the right end of the top bar.
  l.close = AtSize(skin.close.left + (width - skin.frame.width()), skin.close.top,
                   skin.close.width(), skin.close.height());
  l.map = AtSize(map_origin.x, map_origin.y, width - skin.left.width() - skin.right.width(),
                 height - skin.top.height() - skin.bottom.height());
  return l;
}

Rect RubberBandRect(const Rect& window, int hit_code, Point cursor) {
  const bool l = MovesLeft(hit_code), r = MovesRight(hit_code), t = MovesTop(hit_code),
             b = MovesBottom(hit_code);
  if (!l && !r && !t && !b) return Rect{};
  Rect band = window;
  // An edge dragged past its opposite gives an empty extent, not a negative one: with left 100 and
  // right 500, a left edge pulled to 600 ends with left and right both at 600.
  if (l) band.left = cursor.x;
  if (r) band.right = cursor.x;
  if (t) band.top = cursor.y;
  if (b) band.bottom = cursor.y;
  band.right = std::max(band.right, band.left);
  band.bottom = std::max(band.bottom, band.top);
  return band;
}

AspectDriver ChooseAspectDriver(int dw, int dh) {
  if (dw == 0 && dh == 0) return AspectDriver::kNone;
  if (dh == 0) return AspectDriver::kWidth;
  if (dw == 0) return AspectDriver::kHeight;
  // Both sides grew: +30 by +10 lets the width drive, +10 by +10 the height.
  if (dw > 0 && dh > 0) return dw > dh ? AspectDriver::kWidth : AspectDriver::kHeight;
  if (dw < 0 && dh < 0) return -dw > -dh ? AspectDriver::kWidth : AspectDriver::kHeight;
  return dw > 0 ? AspectDriver::kWidth : AspectDriver::kHeight;
}

Rect KeepAspect(const Rect& band, const Rect& previous, int ratio_width, int ratio_height,
                int hit_code) {
  if (ratio_width <= 0 || ratio_height <= 0) return band;
  Rect r = band;
  // Integer arithmetic: a float ratio loses a pixel on sizes that fit it exactly.
  switch (ChooseAspectDriver(band.width() - previous.width(), band.height() - previous.height())) {
    case AspectDriver::kWidth: {
      // The product is taken in 64 bits before dividing, so large sizes cannot overflow it. With a
      // 4:3 ratio, a band 500 wide gets the height 500 * 3 / 4 = 375.
      const int h = static_cast<int>(std::int64_t{band.width()} * ratio_height / ratio_width);
      if (MovesTop(hit_code))
        r.top = r.bottom - h;
      else
        r.bottom = r.top + h;
      break;
    }
    case AspectDriver::kHeight: {
      const int w = static_cast<int>(std::int64_t{band.height()} * ratio_width / ratio_height);
      if (MovesLeft(hit_code))
        r.left = r.right - w;
      else
        r.right = r.left + w;
      break;
    }
    case AspectDriver::kNone:
      break;
  }
  return r;
}

// Treats the two axes separately and leaves a side that is already long enough alone.
Rect EnforceMinimumSize(const Rect& r, int min_width, int min_height, int hit_code) {
  Rect out = r;
  if (out.width() < min_width) {
    if (MovesLeft(hit_code))
      out.left = out.right - min_width;
    else
      out.right = out.left + min_width;
  }
  if (out.height() < min_height) {
    if (MovesTop(hit_code))
      out.top = out.bottom - min_height;
    else
      out.bottom = out.top + min_height;
  }
  return out;
}

Rect MapFrameResizeResult(const Rect& band, const Rect& previous, const Rect& skin_frame,
                          int hit_code) {
  // Ratio and minimum come from the same skin frame, so a fitted outline that is too small in one
  // side is too small in both and grows to exactly the skin size.
  const Rect fitted = KeepAspect(band, previous, skin_frame.width(), skin_frame.height(), hit_code);
  return EnforceMinimumSize(fitted, skin_frame.width(), skin_frame.height(), hit_code);
}

}  // namespace kavrin
