#pragma once
// Rules of the skinned list: the vertical scroll bar's arithmetic and hit zones, the colours
// of a row, and the packing of the header's filter-menu position. No window code.
#include <cstdint>

#include "skin/colour.h"

namespace kavrin {

constexpr COLORREF kListBackground = 0x2C2630;
constexpr COLORREF kScrollbarBackground = 0x6B524A;
constexpr COLORREF kHeaderText = 0xC3C3C3;
constexpr COLORREF kSelectedText = 0xE5E5E5;
constexpr COLORREF kSelectedBack = 0xA57B73;
constexpr COLORREF kPlayingText = 0x000000;
constexpr COLORREF kPlayingBack = 0xEAD999;
constexpr COLORREF kGridLine = 0x554A50;
// Header rows of a group (a drive): a lighter band of the list's own purple, warm text.
constexpr COLORREF kGroupText = 0x99D9EA;
constexpr COLORREF kGroupBack = 0x4D3F52;

// Image heights (and the widths the hit zones need) of the vertical scroll bar.
struct ScrollbarMetrics {
  int client_height = 0;
  int top_height = 0;
  int up_width = 0, up_height = 0;
  int down_width = 0, down_height = 0;
  int thumb_width = 0, thumb_height = 0;

  int TrackLength() const {
    return client_height - top_height - up_height - down_height - thumb_height;
  }
  int ThumbMin() const { return top_height + up_height; }
  int ThumbMax() const { return client_height - down_height - thumb_height; }
};

struct ScrollbarPosition {
  int thumb_top = 0;
  double scale = 0;  // track pixels per scroll unit; 0 while every row fits
};

// `limit` is the list's vertical scroll limit (rows that do not fit), `position` its top row.
ScrollbarPosition UpdateScrollbar(const ScrollbarMetrics& m, int limit, int position);
// At most the lowest thumb place, then at least the highest.
int ClampThumbTop(const ScrollbarMetrics& m, int thumb_top);

enum ScrollbarZone { ZONE_TRACK = 0, ZONE_THUMB, ZONE_UP, ZONE_DOWN };
// What a button press at (x, y) hits; the thumb wins over the arrows.
int ScrollbarHitTest(const ScrollbarMetrics& m, int thumb_top, int x, int y);

// Thumb dragged to put its centre at `cursor_y`: the new thumb place (clamped) and the top
// row it stands for, within 0..limit.
struct ThumbDrag {
  int thumb_top = 0;
  int target = 0;
};
ThumbDrag DragThumb(const ScrollbarMetrics& m, const ScrollbarPosition& p, int limit, int cursor_y);

struct RowColours {
  COLORREF text = 0;
  COLORREF back = 0;
};
// Selected rows always show the selected colours; the row being played shows its colours
// only when it is not selected.
RowColours RowColoursFor(bool selected, int row, int highlight_index, RowColours normal);

// lParam of the header's filter-menu message: (screen y << 16) | (screen x & 0xFFFF).
std::intptr_t PackScreenPoint(int x, int y);
void UnpackScreenPoint(std::intptr_t lparam, int* x, int* y);

}  // namespace kavrin
