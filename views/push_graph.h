#pragma once
// Line-graph control: coloured lines of integer samples stretched over the plot width, a
// vertical position cursor with three value captions, optional labels and grid. A click in
// the plot asks the main view to seek (WM_GRAPH_SEEK). Drawn off screen, copied in one step.
#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/window.h>

#include "views/push_graph_data.h"

namespace kavrin {

class C2DPushGraph : public wxWindow, public PushGraphData {
 public:
  static constexpr const char kClassName[] = "C2DPushGraph";

  C2DPushGraph();

  bool Create(wxWindow* parent, wxWindowID id, const wxRect& rect, long style = 0);
  // Takes the place, size, border and id of the dialog's child `id`, which is destroyed.
  // False when the dialog or the child is missing or the window cannot be created.
  bool CreateFromPlaceholder(wxWindow* dialog, int id);

  // Paints the whole control into `dc` at the client size (the paint handler's work).
  void Render(wxDC& dc);

  wxBitmap background_bitmap;  // drawn unscaled at 0,0 instead of the background colour
  wxFont caption_font;

 protected:
  // Drawing steps in painting order; `area` is what is left of the client area for the
  // grid once the labels have taken their column.
  virtual void DrawGrid(wxDC& dc, const Rect& area);
  virtual void DrawLines(wxDC& dc, const Rect& plot);
  virtual void DrawCursor(wxDC& dc, const Rect& plot, int percent);
  // Bar-style lines are never selected by this program, so this slot draws nothing.
  virtual void DrawBar(wxDC& dc, const Rect& plot);
  virtual void DrawLabels(wxDC& dc, Rect& area);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
};

}  // namespace kavrin
