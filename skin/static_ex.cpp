/*
 * Paints a panel from up to three bitmaps with optional text, and lets the panel act as a handle
 * that moves or resizes target_window. Reload fills pieces_ from given bitmaps or resource ids and
 * tints them with the base colour's hue unless STATIC_NO_TINT is set; Draw then picks the layout
 * from the style flags. With STATIC_HANDLE a press records the pointer, the target's rectangle and
 * the hit code, and takes the mouse capture. Until the release, moves either shift the target
 * directly (HIT_MOVE) or are forwarded as events, so that the receiver does the resizing.
 */
#include "skin/static_ex.h"

#include <wx/control.h>
#include <wx/dc.h>
#include <wx/utils.h>

#include "skin/painter.h"
#include "skin/skin_messages.h"

namespace kavrin {

namespace {

// Shared by all instances: a press on a handle writes it, and the release leaves it as it is.
int g_drag_edge = 0;

// A face name ending in " Bold" is split into face and weight: "Arial Bold" with 190 tenths gives
// bold Arial at 19 points. A name that is nothing but the suffix is kept whole.
wxFont MakeFont(int tenths, const std::string& face) {
  std::string name = face;
  bool bold = false;
  const std::string suffix = " Bold";
  if (name.size() > suffix.size() &&
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    name.resize(name.size() - suffix.size());
    bold = true;
  }
  wxFontInfo info(tenths / 10.0);
  info.FaceName(wxString::FromUTF8(name));
  if (bold) info.Bold();
  return wxFont(info);
}

}  // namespace

wxCursor CursorForHitCode(int hit_code) {
  switch (hit_code) {
    case HIT_LEFT:
    case HIT_RIGHT:
    case HIT_CENTRE:
      return wxCursor(wxCURSOR_SIZEWE);
    case HIT_TOP:
    case HIT_BOTTOM:
      return wxCursor(wxCURSOR_SIZENS);
    case HIT_TOP_LEFT:
    case HIT_BOTTOM_RIGHT:
      return wxCursor(wxCURSOR_SIZENWSE);
    case HIT_TOP_RIGHT:
    case HIT_BOTTOM_LEFT:
      return wxCursor(wxCURSOR_SIZENESW);
    default:
      return wxCursor(wxCURSOR_ARROW);
  }
}

CStaticEx::CStaticEx() : CBaseWnd("StaticEx"), text_colour(GetBaseColour()) {}

int CStaticEx::drag_edge() { return g_drag_edge; }

void CStaticEx::SetBitmapIds(int start, int middle, int end) {
  ids_ = {start, middle, end};
  given_ = {};
  RefreshSkin();
}

void CStaticEx::SetBitmaps(const wxBitmap& start, const wxBitmap& middle, const wxBitmap& end) {
  given_ = {start, middle, end};
  RefreshSkin();
}

void CStaticEx::SetBitmaps(const std::vector<wxBitmap>& three) {
  auto at = [&](std::size_t i) { return i < three.size() ? three[i] : wxNullBitmap; };
  SetBitmaps(at(0), at(1), at(2));
}

void CStaticEx::RefreshSkin() {
  Reload();
  Refresh(false);
}

void CStaticEx::Reload() {
  for (int i = 0; i < 3; ++i) {
    // Copies of a wxBitmap share their pixels. GetSubBitmap makes a separate bitmap, so the tint
    // below leaves given_ and the caller's own bitmap alone, and a later RefreshSkin starts again
    // from untinted pixels.
    if (given_[i].IsOk())
      pieces_[i] =
          given_[i].GetSubBitmap(wxRect(0, 0, given_[i].GetWidth(), given_[i].GetHeight()));
    else
      pieces_[i] = ids_[i] ? LoadBitmapResource(ids_[i]) : wxNullBitmap;
  }
  if (!(style_flags & STATIC_NO_TINT)) {
    const int hue = static_cast<int>(RgbToHls(GetBaseColour()) & 0xFF);
    for (auto& p : pieces_)
      if (p.IsOk()) TintBitmap(p, hue);
  }
}

void CStaticEx::Draw(wxDC& dc) {
  const wxSize sz = GetClientSize();
  CPainter painter(dc);
  const wxBitmap& start = pieces_[START];
  const wxBitmap& middle = pieces_[MIDDLE];
  const wxBitmap& end = pieces_[END];
  if (style_flags & STATIC_THREE_PIECE) {
    // The outer pieces keep their own widths and the middle takes the rest: in a panel 100 wide
    // with a start of 10 and an end of 20, it covers 70 pixels from x 10. When nothing is left
    // between them, the middle is not drawn.
    const int end_w = end.IsOk() ? end.GetWidth() : 0;
    const int start_w = start.IsOk() ? start.GetWidth() : 0;
    if (end.IsOk()) painter.TileHorizontal(end, wxRect(sz.x - end_w, 0, end_w, sz.y));
    if (middle.IsOk()) {
      if (start.IsOk()) painter.TileHorizontal(start, wxRect(0, 0, std::min(start_w, sz.x), sz.y));
      if (sz.x - end_w > start_w)
        painter.TileHorizontal(middle, wxRect(start_w, 0, sz.x - end_w - start_w, sz.y));
    } else if (start.IsOk()) {
      painter.TileHorizontal(start, wxRect(0, 0, sz.x, sz.y));
    }
  } else if (style_flags & STATIC_TILE_VERTICAL) {
    if (start.IsOk()) painter.TileVertical(start, wxRect(0, 0, sz.x, sz.y));
  } else if (start.IsOk()) {
    if (style_flags & BASE_ASK_BACKGROUND)
      painter.DrawTransparent(start, kMagenta, wxRect(), wxRect(wxPoint(0, 0), start.GetSize()));
    else
      painter.DrawBitmap(start, 0, 0);
  }
  if (style_flags & STATIC_TEXT) {
    const wxString text = GetLabel();
    if (text.empty()) return;
    dc.SetFont(MakeFont(font_size, font_face));
    dc.SetTextForeground(
        wxColour(GetRValue(text_colour), GetGValue(text_colour), GetBValue(text_colour)));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // DT_CENTER is tested before DT_RIGHT. The vertical flags count only together with
    // DT_SINGLELINE; other text starts at the top.
    int align = (text_format & DT_CENTER)  ? wxALIGN_CENTRE_HORIZONTAL
                : (text_format & DT_RIGHT) ? wxALIGN_RIGHT
                                           : wxALIGN_LEFT;
    if (text_format & DT_SINGLELINE)
      align |= (text_format & DT_VCENTER)  ? wxALIGN_CENTRE_VERTICAL
               : (text_format & DT_BOTTOM) ? wxALIGN_BOTTOM
                                           : wxALIGN_TOP;
    wxString line = text;
    if (text_format & DT_SINGLELINE) line.Replace("\n", " ");
    const wxString shown = wxControl::Ellipsize(line, dc, wxELLIPSIZE_END, sz.x);
    dc.DrawLabel(shown, wxRect(0, 0, sz.x, sz.y), align);
  }
}

int CStaticEx::HitTest(const wxPoint& p) const {
  const wxSize sz = GetClientSize();
  return StaticHitTest(sz.x, sz.y, edge_mask, p.x, p.y);
}

void CStaticEx::Forward(wxEventType type, const wxPoint& screen) {
  wxWindow* target = NotifyTarget();
  if (!target) return;
  SkinHandleEvent ev(type, hit_code, screen);
  ev.SetId(GetId());
  ev.SetEventObject(this);
  target->GetEventHandler()->ProcessEvent(ev);
}

void CStaticEx::OnLButtonDown(wxMouseEvent& e) {
  if (!(style_flags & STATIC_HANDLE)) {
    e.Skip();
    return;
  }
  // The pointer's own screen position: the window itself moves during the drag.
  drag_start_cursor = wxGetMousePosition();
  if (target_window) drag_start_rect = target_window->GetScreenRect();
  // Must be set before Forward, which puts hit_code into the event.
  hit_code = HitTest(e.GetPosition());
  g_drag_edge = hit_code;
  Forward(EVT_SKIN_HANDLE_DOWN, drag_start_cursor);
  if (!HasCapture()) CaptureMouse();
  pressed = 1;
}

void CStaticEx::OnMouseMove(wxMouseEvent& e) {
  CBaseWnd::OnMouseMove(e);
  if (!(style_flags & STATIC_HANDLE)) return;
  // The capture taken on the press is what marks a drag; without it a move just picks the cursor.
  if (!HasCapture()) {
    SetCursor(CursorForHitCode(HitTest(e.GetPosition())));
    return;
  }
  const wxPoint screen = wxGetMousePosition();
  if (hit_code == HIT_MOVE) {
    // Measured from the press and not from the last move, so skipped moves cannot add up to an
    // error. A target at (100, 50) with the pointer gone from (500, 300) to (530, 290) lands at
    // (130, 40).
    if (target_window)
      target_window->Move(drag_start_rect.GetPosition() + (screen - drag_start_cursor));
  } else {
    Forward(EVT_SKIN_HANDLE_MOVE, screen);
  }
}

void CStaticEx::OnLButtonUp(wxMouseEvent& e) {
  if (!(style_flags & STATIC_HANDLE)) {
    e.Skip();
    return;
  }
  Forward(EVT_SKIN_HANDLE_UP, wxGetMousePosition());
  if (target_window && (edge_mask & (EDGE_RIGHT | EDGE_BOTTOM))) {
    // Raises just the side that fell below the minimum: 150x120 with a minimum of 200x100 becomes
    // 200x120.
    const wxSize min = target_window->GetMinClientSize();
    const wxSize cur = target_window->GetClientSize();
    const wxSize want(std::max(cur.x, min.x), std::max(cur.y, min.y));
    if (want != cur) target_window->SetClientSize(want);
  }
  pressed = 0;
  if (HasCapture()) ReleaseMouse();
}

}  // namespace kavrin
