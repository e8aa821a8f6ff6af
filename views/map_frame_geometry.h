#pragma once
// Geometry of the map frame: where its border pieces, close button and map page go for a
// client size, and how a dragged outline becomes the new frame rectangle (aspect ratio of
// the skin, skin size as the minimum). No window code, so tests run without a display.
#include "skin/docking.h"
#include "skin/geometry.h"

namespace kavrin {

// Skin rectangles of the map frame, read once at set-up. The close button's rectangle is in
// the top bar's coordinates.
struct MapFrameSkin {
  Rect frame, map, top, bottom, left, right, close;
};

struct MapFrameLayout {
  Rect bottom, left, right, top;
  Rect close;  // inside the top bar
  Rect map;    // keeps its left/top
};

// Places everything for a client of `width` x `height`. `bottom_height` is the bottom bar's
// current height, `map_origin` the map page's current left/top. Sizes never go below zero.
MapFrameLayout LayoutMapFrameRects(const MapFrameSkin& skin, int width, int height,
                                   int bottom_height, Point map_origin);

// The outline while an edge is dragged: `window` with the edge(s) of `hit_code` moved to the
// cursor, right and bottom pulled back to left and top when they crossed. Empty for a hit
// code that names no edge.
Rect RubberBandRect(const Rect& window, int hit_code, Point cursor);

enum class AspectDriver { kNone, kWidth, kHeight };
// Which side the user changed, from the differences to the previous size: the only one that
// changed; of two that grew (or shrank) the one that changed more, height on a tie; of one
// grown and one shrunk, the grown one.
AspectDriver ChooseAspectDriver(int dw, int dh);

// Every fit below keeps the edges the drag did not name where they are: the edge opposite a
// dragged one, or the left and top edges on an axis the drag did not touch.

// Fits `band` to the aspect ratio `ratio_width` : `ratio_height`, truncating; the side that
// drives (ChooseAspectDriver against `previous`, the size before the drag) keeps its length.
// Unchanged when the ratio has an empty side.
Rect KeepAspect(const Rect& band, const Rect& previous, int ratio_width, int ratio_height,
                int hit_code);

// Grows `r` to at least `min_width` x `min_height`.
Rect EnforceMinimumSize(const Rect& r, int min_width, int min_height, int hit_code);

// The frame rectangle a released outline gives: aspect ratio of `skin_frame`, then its size
// as the minimum.
Rect MapFrameResizeResult(const Rect& band, const Rect& previous, const Rect& skin_frame,
                          int hit_code);

}  // namespace kavrin
