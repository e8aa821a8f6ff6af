/*
 * Puts the graph's data on screen and turns clicks into seek requests. A paint event goes through
 * OnPaint to Render, which calls the drawing steps in a fixed order; the positions come from the
 * functions in push_graph_data, and this code adds pens, colours and text. Painting is not
 * read-only: it pads the stored lines to equal length and rewrites the caption texts. A click
 * takes a separate path, from OnLeftDown to a message for the main view.
 */
#include "views/push_graph.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include <vector>

#include "platform/message_wx.h"
#include "skin/base_wnd.h"
#include "skin/painter.h"

namespace kavrin {
namespace {

wxColour Wx(COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); }
wxRect WxRect(const Rect& r) { return wxRect(r.left, r.top, r.width(), r.height()); }

}  // namespace

C2DPushGraph::C2DPushGraph()
    : caption_font(wxSize(0, 15), wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                   false, "Arial") {}

bool C2DPushGraph::Create(wxWindow* parent, wxWindowID id, const wxRect& rect, long style) {
  // Painting covers every pixel; no erase in between, so the cursor moves without flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Full repaint on resize makes the whole client area invalid, not just the newly exposed strip.
  if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(),
                        style | wxFULL_REPAINT_ON_RESIZE, kClassName))
    return false;
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  Bind(wxEVT_PAINT, &C2DPushGraph::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &C2DPushGraph::OnLeftDown, this);
  return true;
}

bool C2DPushGraph::CreateFromPlaceholder(wxWindow* dialog, int id) {
  if (!dialog) return false;
  wxWindow* placeholder = dialog->FindWindow(id);
  // FindWindow also searches deeper levels. A grandchild is refused because its rectangle is
  // relative to another parent, and the dialog itself can match its own id.
  if (!placeholder || placeholder == dialog || placeholder->GetParent() != dialog) return false;
  // A child's rectangle is already in its dialog's client coordinates. Of the placeholder's
  // style only the border means anything for the graph.
  const wxRect rect = placeholder->GetRect();
  // Rectangle and border must be read before the placeholder is deleted. If Create then fails, the
  // placeholder is already gone.
  const long border = placeholder->GetWindowStyleFlag() & wxBORDER_MASK;
  // Gone at once, so the id names only the graph from here on.
  delete placeholder;
  return Create(dialog, id, rect, border);
}

void C2DPushGraph::OnPaint(wxPaintEvent&) {
  // A paint handler has to construct its wxPaintDC even when there is nothing to draw, so this
  // comes before the size check.
  wxPaintDC paint(this);
  const wxSize size = GetClientSize();
  if (size.x <= 0 || size.y <= 0) return;
  CMyMemDC dc(paint, wxRect(wxPoint(0, 0), size));
  Render(dc);
}

void C2DPushGraph::Render(wxDC& dc) {
  const wxSize size = GetClientSize();
  dc.SetClippingRegion(0, 0, size.x, size.y);
  if (background_bitmap.IsOk()) {
    dc.DrawBitmap(background_bitmap, 0, 0, false);
  } else {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(Wx(background_colour)));
    dc.DrawRectangle(0, 0, size.x, size.y);
  }
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  Rect area{0, 0, size.x, size.y};
  // The labels must come before the grid, because DrawLabels moves the left side of `area` past
  // its column. Lines and cursor use `plot_rect` and are not affected by that shift.
  if (show_labels) DrawLabels(dc, area);
  if (show_grid) DrawGrid(dc, area);
  DrawLines(dc, plot_rect);
  DrawCursor(dc, plot_rect, cursor_percent);
  DrawBar(dc, plot_rect);
  dc.DestroyClippingRegion();
}

void C2DPushGraph::DrawLines(wxDC& dc, const Rect& plot) {
  // Equal lengths give all lines the same horizontal scale, so sample j of each one lands in the
  // same column.
  if (EqualizeLines() == 0) return;
  const int range = maximum - minimum;
  std::vector<wxPoint> pts;
  for (const auto& line : lines()) {
    if (line->style != PUSHGRAPH_POLYLINE) continue;
    const std::vector<GraphPoint> vertices = PolylinePoints(line->values, plot, range);
    // PolylinePoints returns nothing for a range of zero or less, so such a line is skipped here.
    if (vertices.size() < 2) continue;
    pts.clear();
    for (const GraphPoint& p : vertices) pts.emplace_back(p.x, p.y);
    dc.SetPen(wxPen(Wx(line->colour), 2, wxPENSTYLE_SOLID));
    dc.DrawLines(static_cast<int>(pts.size()), pts.data());
  }
}

void C2DPushGraph::DrawCursor(wxDC& dc, const Rect& plot, int percent) {
  const int x = CursorX(plot, percent);
  dc.SetPen(wxPen(wxColour(125, 125, 125), 1, wxPENSTYLE_SOLID));
  dc.DrawLine(x, plot.top, x, plot.bottom);

  FormatCaptions();
  dc.SetFont(caption_font);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  static const wxColour kCaptionColours[3] = {wxColour(0, 255, 0), wxColour(255, 0, 0),
                                              wxColour(0, 0, 255)};
  for (int i = 0; i < 3; ++i) {
    const Rect& r = caption_rects[i];
    // An empty rectangle switches its caption off.
    if (r.empty()) continue;
    dc.SetTextForeground(kCaptionColours[i]);
    dc.SetClippingRegion(WxRect(r));
    dc.DrawText(wxString::FromUTF8(caption_texts[i]), r.left, r.top);
    // Clipping regions intersect in wxWidgets, so the caption's region has to go before the next
    // one is set. That also drops the region Render set, which is why the client area is set
    // again.
    dc.DestroyClippingRegion();
    const wxSize size = GetClientSize();
    dc.SetClippingRegion(0, 0, size.x, size.y);
  }
}

void C2DPushGraph::DrawBar(wxDC&, const Rect&) {}

void C2DPushGraph::DrawLabels(wxDC& dc, Rect& area) {
  const wxString top = wxString::FromUTF8(labels[0]), bottom = wxString::FromUTF8(labels[1]);
  const wxSize top_size = dc.GetTextExtent(top), bottom_size = dc.GetTextExtent(bottom);
  // Only the top and bottom texts are measured; a wider middle label does not widen the column.
  const LabelLayout l = LayoutLabels(top_size.x, bottom_size.x, bottom_size.y, area.height());
  dc.SetTextForeground(Wx(label_colour));
  for (int i = 0; i < 5; ++i) dc.DrawText(wxString::FromUTF8(labels[i]), l.x, l.y[i]);
  dc.SetPen(wxPen(Wx(grid_colour), 2, wxPENSTYLE_SOLID));
  dc.DrawLine(l.separator_x, 0, l.separator_x, area.height());
  area.left = l.separator_x;
}

void C2DPushGraph::DrawGrid(wxDC& dc, const Rect& area) {
  const GridLines g = GridLinesIn(area, grid_offset, grid_step);
  dc.SetPen(wxPen(Wx(grid_colour), 1, wxPENSTYLE_SOLID));
  for (int y : g.rows) dc.DrawLine(area.left, y, area.right, y);
  for (int x : g.columns) dc.DrawLine(x, 0, x, area.height());
}

void C2DPushGraph::OnLeftDown(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  // Clicks outside the plot, or while there is no main view, send nothing.
  if (const auto position = SeekPosition(plot_rect, p.x, p.y)) {
    if (const WindowHandle view = HandleOfWindow(CBaseWnd::MainView()))
      SendWindowMessage(view, WM_GRAPH_SEEK, 0, *position);
  }
  // Skipping passes the click on to the default handling as well.
  event.Skip();
}

}  // namespace kavrin
