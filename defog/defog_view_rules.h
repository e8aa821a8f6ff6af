#pragma once
// Zoom, fit, pan and drawing rules of the defog window's two picture panes. No window code.
namespace kavrin {

struct PanePoint {
  int x = 0, y = 0;
  bool operator==(const PanePoint&) const = default;
};
struct PaneRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const PaneRect&) const = default;
};

// Zoom and offset that fill the pane's width and centre the picture vertically.
struct PaneView {
  double zoom = 0.5;
  PanePoint offset;
};
PaneView FitView(int client_width, int client_height, int picture_width, int picture_height);
double FitZoom(int client_width, int picture_width);

constexpr double kZoomStep = 0.1;
// Zoom out from `zoom`: one step down while above the fit value (so it may end one step
// below it); nullopt-like false when the pane should fit instead.
bool ZoomOutStep(double zoom, double fit, double* next);

// Strictly inside: points on the rectangle's edges are outside.
bool StrictlyInside(const PaneRect& r, int x, int y);

// Which part of the picture lands where when it is stretched to trunc(w * zoom) x
// trunc(h * zoom) at `offset` and clipped to the pane: `source` in picture pixels, `dest`
// in pane pixels. Empty when nothing of the picture is visible.
struct PaneDrawPlan {
  PaneRect source;
  PaneRect dest;
};
PaneDrawPlan PlanPaneDraw(int picture_width, int picture_height, double zoom, PanePoint offset,
                          int client_width, int client_height);

}  // namespace kavrin
