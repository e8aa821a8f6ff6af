/*
 * Holds the playlist window's arithmetic as functions that work on plain numbers, rectangles and
 * strings and touch no window. During a border drag RubberBandRect gives the outline for each
 * move, and ResizeResult turns the last outline into the final window rectangle.
 */
#include "views/playlist_rules.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace kavrin {

std::string KindCountsText(int normal, int event, int manual, int parking,
                           const std::string& format) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at = format.find("%d"); at != std::string::npos; at = format.find("%d", from)) {
    parts.push_back(format.substr(from, at - from));
    from = at + 2;
  }
  // The default format must itself hold exactly four "%d", or this call would never end.
  if (parts.size() != 4) return KindCountsText(normal, event, manual, parking, kKindCountsFormat);
  const int counts[4] = {normal, event, manual, parking};
  std::string text;
  for (int i = 0; i < 4; ++i)
    text += parts[static_cast<std::size_t>(i)] + std::to_string(counts[i]);
  // The rest after the last "%d" is kept: "A%d B%d C%d D%d." with 1, 2, 3, 4 gives "A1 B2 C3 D4."
  return text + format.substr(from);
}

Rect RubberBandRect(const Rect& w, int hit, int x, int y) {
  Rect r = w;
  switch (hit) {
    case HIT_LEFT:
      r.left = x;
      break;
    case HIT_RIGHT:
      r.right = x;
      break;
    case HIT_TOP:
      r.top = y;
      break;
    case HIT_TOP_LEFT:
      r.top = y;
      r.left = x;
      break;
    case HIT_TOP_RIGHT:
      r.top = y;
      r.right = x;
      break;
    case HIT_BOTTOM:
      r.bottom = y;
      break;
    case HIT_BOTTOM_LEFT:
      r.bottom = y;
      r.left = x;
      break;
    case HIT_BOTTOM_RIGHT:
      r.bottom = y;
      r.right = x;
      break;
    default:
      break;
  }
  // An edge dragged past its opposite gives an empty band, never a negative size.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

bool ResizeResult(const Rect& band, int hit, int skin_width, int skin_height, Rect* out) {
  if (band.width() <= 0 || band.height() <= 0) return false;
  Rect r = band;
  // The width is always the skin's; only the height follows the drag, with the skin's height as
  // its minimum. For a skin height of 100, a band from 500 to 560 becomes 500 to 600 from a bottom
  // handle and 460 to 560 from another.
  r.right = r.left + skin_width;
  if (r.height() < skin_height) {
    if (hit == HIT_BOTTOM || hit == HIT_BOTTOM_LEFT || hit == HIT_BOTTOM_RIGHT)
      r.bottom = r.top + skin_height;
    else
      r.top = r.bottom - skin_height;
  }
  *out = r;
  return true;
}

PlaylistLayout LayoutPlaylist(int width, int height, int bar_height, const Rect& skin_list,
                              int skin_window_height) {
  PlaylistLayout l;
  l.background = Rect{0, 0, width, std::max(height - bar_height, 0)};
  l.bar = Rect{0, height - bar_height, width, height};
  // The list takes up the whole height difference from the skin: a 200 high list in a 260 high
  // skin becomes 300 when the window is 360 high.
  const int list_height = std::max(skin_list.height() + height - skin_window_height, 0);
  l.list = Rect{skin_list.left, skin_list.top, skin_list.right, skin_list.top + list_height};
  return l;
}

}  // namespace kavrin
