/*
 * Converts between a list's top row and its scroll thumb, picks row colours and packs a screen
 * point into one integer. The scale from UpdateScrollbar is the divisor in DragThumb, so both
 * calls need the same metrics and limit.
 */
#include "skin/list_rules.h"

#include <algorithm>

namespace kavrin {

ScrollbarPosition UpdateScrollbar(const ScrollbarMetrics& m, int limit, int position) {
  ScrollbarPosition p;
  // With nothing to scroll the thumb is hidden; a zero scale keeps the drag arithmetic finite.
  p.scale = limit > 0 ? static_cast<double>(m.TrackLength()) / limit : 0.0;
  // With a 200 pixel track and limit 50 the scale is 4, so row 10 puts the thumb 40 pixels below
  // its minimum.
  p.thumb_top = ClampThumbTop(m, m.ThumbMin() + static_cast<int>(p.scale * position));
  return p;
}

int ClampThumbTop(const ScrollbarMetrics& m, int thumb_top) {
  thumb_top = std::min(thumb_top, m.ThumbMax());
  // The minimum is applied last, so it wins when the window is too short for the track.
  return std::max(thumb_top, m.ThumbMin());
}

int ScrollbarHitTest(const ScrollbarMetrics& m, int thumb_top, int x, int y) {
  if (x >= 0 && x < m.thumb_width && y >= thumb_top && y < thumb_top + m.thumb_height)
    return ZONE_THUMB;
  if (x >= 0 && x < m.down_width && y >= m.client_height - m.down_height && y < m.client_height)
    return ZONE_DOWN;
  if (x >= 0 && x < m.up_width && y >= m.top_height && y < m.top_height + m.up_height)
    return ZONE_UP;
  return ZONE_TRACK;
}

ThumbDrag DragThumb(const ScrollbarMetrics& m, const ScrollbarPosition& p, int limit,
                    int cursor_y) {
  ThumbDrag d;
  d.thumb_top = ClampThumbTop(m, cursor_y - m.thumb_height / 2);
  if (p.scale > 0)
    d.target = static_cast<int>((cursor_y - m.thumb_height / 2 - m.ThumbMin()) / p.scale);
  d.target = std::clamp(d.target, 0, std::max(limit, 0));
  return d;
}

RowColours RowColoursFor(bool selected, int row, int highlight_index, RowColours normal) {
  if (selected) return {kSelectedText, kSelectedBack};
  if (row == highlight_index) return {kPlayingText, kPlayingBack};
  return normal;
}

std::intptr_t PackScreenPoint(int x, int y) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(y) << 16) |
                                    (static_cast<std::uint32_t>(x) & 0xFFFF));
}

// The int16_t casts restore the sign, as on a monitor left of the primary one: x = -5 is packed as
// 0xFFFB and read back as -5.
void UnpackScreenPoint(std::intptr_t lparam, int* x, int* y) {
  *x = static_cast<std::int16_t>(lparam & 0xFFFF);
  *y = static_cast<std::int16_t>((lparam >> 16) & 0xFFFF);
}

}  // namespace kavrin
