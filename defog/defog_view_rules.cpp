/*
 * Works out how a picture sits in a pane: the fitting zoom and offset, the next zoom-out step, an
 * edge-exclusive hit test and the rectangles for drawing. No function keeps state, so callers pass
 * zoom and offset in every time.
 */
#include "defog/defog_view_rules.h"

#include <algorithm>
#include <cmath>

namespace kavrin {

double FitZoom(int client_width, int picture_width) {
  return picture_width > 0 ? static_cast<double>(client_width) / picture_width : 0.0;
}

PaneView FitView(int client_width, int client_height, int picture_width, int picture_height) {
  PaneView v;
  v.zoom = FitZoom(client_width, picture_width);
  // Negative when the stretched picture is taller than the pane: a 300 x 300 picture in a 600 x
  // 400 pane gets zoom 2 and offset -100.
  v.offset = {0, static_cast<int>((client_height - v.zoom * picture_height) / 2)};
  return v;
}

bool ZoomOutStep(double zoom, double fit, double* next) {
  // A step that would land exactly on the fit value also returns false; *next is then left
  // unwritten.
  if (fit < zoom && zoom - kZoomStep != fit) {
    *next = zoom - kZoomStep;
    return true;
  }
  return false;
}

bool StrictlyInside(const PaneRect& r, int x, int y) {
  return x > r.x && x < r.x + r.width && y > r.y && y < r.y + r.height;
}

PaneDrawPlan PlanPaneDraw(int pw, int ph, double zoom, PanePoint offset, int cw, int ch) {
  PaneDrawPlan plan;
  const int dw = static_cast<int>(pw * zoom), dh = static_cast<int>(ph * zoom);
  if (pw <= 0 || ph <= 0 || dw <= 0 || dh <= 0) return plan;
  // Visible part of the stretched picture, in pane pixels.
  const int left = std::max(offset.x, 0), top = std::max(offset.y, 0);
  const int right = std::min(offset.x + dw, cw), bottom = std::min(offset.y + dh, ch);
  if (right <= left || bottom <= top) return plan;
  // The picture pixels that cover it: whole pixels, widened outwards.
  const double sx = static_cast<double>(pw) / dw, sy = static_cast<double>(ph) / dh;
  // Example: pw 100, zoom 2, offset.x -51, cw 100. The visible span 51 ... 151 maps to 25.5 ...
  // 75.5, widened to pixels 25 ... 76; these land at -1 ... 101, so the scale stays exact at the
  // pane's edges.
  const int sx0 = std::clamp(static_cast<int>(std::floor((left - offset.x) * sx)), 0, pw - 1);
  const int sy0 = std::clamp(static_cast<int>(std::floor((top - offset.y) * sy)), 0, ph - 1);
  const int sx1 = std::clamp(static_cast<int>(std::ceil((right - offset.x) * sx)), sx0 + 1, pw);
  const int sy1 = std::clamp(static_cast<int>(std::ceil((bottom - offset.y) * sy)), sy0 + 1, ph);
  plan.source = {sx0, sy0, sx1 - sx0, sy1 - sy0};
  // Where those whole pixels land; this may reach past the pane and is clipped there.
  const int dx0 = offset.x + static_cast<int>(std::floor(sx0 / sx));
  const int dy0 = offset.y + static_cast<int>(std::floor(sy0 / sy));
  const int dx1 = offset.x + static_cast<int>(std::floor(sx1 / sx));
  const int dy1 = offset.y + static_cast<int>(std::floor(sy1 / sy));
  plan.dest = {dx0, dy0, std::max(1, dx1 - dx0), std::max(1, dy1 - dy0)};
  return plan;
}

}  // namespace kavrin
