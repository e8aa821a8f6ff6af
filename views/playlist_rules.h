#pragma once
// Rules of the playlist window without a display: the counts line, the rubber band of a
// border drag and where the window ends up, and the layout of its parts.
#include <string>

#include "library/data_dir.h"
#include "skin/geometry.h"

namespace kavrin {

// The fixed Korean counts line; the resource library holds it per language.
inline constexpr char kKindCountsFormat[] = "상시: %d  이벤트: %d  수동: %d  주차: %d";
// The counts line from `format` (a library string with four "%d", filled in order as plain
// text, never as a printf format); the Korean line when `format` has not exactly four.
std::string KindCountsText(int normal, int event, int manual, int parking,
                           const std::string& format = kKindCountsFormat);
inline std::string KindCountsText(const KindCounts& c,
                                  const std::string& format = kKindCountsFormat) {
  return KindCountsText(c.normal, c.event, c.manual, c.parking, format);
}

// The window rectangle with the dragged edge (hit code 10..17) moved to the cursor; a negative
// width or height becomes zero.
Rect RubberBandRect(const Rect& window, int hit_code, int cursor_x, int cursor_y);

// Where the window goes when the drag ends with `band`: the skin's width at the band's left
// edge, and never less tall than the skin. False when there is no band to apply.
bool ResizeResult(const Rect& band, int hit_code, int skin_width, int skin_height, Rect* out);

struct PlaylistLayout {
  Rect background, bar, list;
};
// For a client area of `client_width` x `client_height`; the list keeps its skin place and
// grows with the window.
PlaylistLayout LayoutPlaylist(int client_width, int client_height, int bar_height,
                              const Rect& skin_list, int skin_window_height);

}  // namespace kavrin
