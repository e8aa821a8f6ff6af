/*
 * Draws a horizontal slider from five bitmaps and turns mouse drags into scroll notifications.
 * Pixels and positions are converted by a SliderGeometry that is rebuilt on request from the
 * current client width, margins, thumb width and range, so painting, hit testing and dragging
 * agree. The setters store state and ask for a repaint. The mouse handlers set the position, and
 * while the button is held they also report it through Notify. The hover label is a separate popup
 * window, created the first time there is text to show.
 */
#include "skin/slider_ctrl_ex.h"

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/popupwin.h>
#include <wx/settings.h>

#include <algorithm>

#include "skin/colour.h"
#include "skin/painter.h"
#include "skin/skin_messages.h"

namespace kavrin {

CSliderCtrlEx::CSliderCtrlEx() : CBaseWnd("SliderCtrlEx") {
  // The unfilled part of the track is whatever lies behind the slider, so the background
  // is asked for too.
  style_flags |= BASE_TRACK_HOVER | BASE_ASK_BACKGROUND;
}

// The hover label: dark like the skin's panels, light text, a grey edge.
class CSliderCtrlEx::Label : public wxPopupWindow {
 public:
  explicit Label(wxWindow* parent) : wxPopupWindow(parent, wxBORDER_NONE) {
    // With this style wx does not erase the window first, so the paint handler has to cover the
    // whole client area, which its rectangle does.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      const wxSize sz = GetClientSize();
      dc.SetBrush(wxBrush(wxColour(18, 18, 18)));
      dc.SetPen(wxPen(wxColour(80, 80, 80)));
      dc.DrawRectangle(0, 0, sz.x, sz.y);
      dc.SetFont(Font());
      dc.SetTextForeground(wxColour(230, 230, 230));
      const wxSize t = dc.GetTextExtent(text_);
      dc.DrawText(text_, (sz.x - t.x) / 2, (sz.y - t.y) / 2);
    });
  }
  static wxFont Font() {
    wxFont f = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    f.SetPointSize(9);
    return f;
  }
  // Centred over screen x, its bottom 3 pixels above screen y.
  void Place(const wxString& text, int x, int bottom) {
    // Measures with the font the paint handler uses, then adds 6 pixels at each side and 3 above
    // and below. A 20 x 14 text gives a 32 x 20 label; for x = 100 and bottom = 50 it goes to (84,
    // 27) and ends at y = 47.
    wxClientDC dc(this);
    dc.SetFont(Font());
    const wxSize t = dc.GetTextExtent(text);
    const wxSize size(t.x + 12, t.y + 6);
    if (text != text_) {
      text_ = text;
      Refresh(false);
    }
    SetSize(x - size.x / 2, bottom - 3 - size.y, size.x, size.y);
  }

 private:
  wxString text_;
};

CSliderCtrlEx::~CSliderCtrlEx() {
  // The label exists only once a hover text has been shown, so null is normal here.
  if (label_) label_->Destroy();
}

wxWindow* CSliderCtrlEx::HoverLabel() const {
  return label_ && label_->IsShown() ? label_ : nullptr;
}

void CSliderCtrlEx::ShowHoverLabel(int x) {
  // The text is for the position a press at x would give, not for the current one. Without a
  // callback it stays empty, which hides the label.
  const std::string text = hover_text ? hover_text(Geometry().PositionFromX(x)) : std::string();
  if (text.empty() || !IsShownOnScreen()) {
    HideHoverLabel();
    return;
  }
  if (!label_) label_ = new Label(this);
  // Only the x follows the pointer. The y is the slider's top edge, so the label keeps its height
  // while the mouse moves up and down.
  const wxPoint at = ClientToScreen(wxPoint(x, 0));
  label_->Place(wxString::FromUTF8(text), at.x, at.y);
  if (!label_->IsShown()) label_->Show();
}

void CSliderCtrlEx::HideHoverLabel() {
  if (label_ && label_->IsShown()) label_->Hide();
}

// A max below min is raised to min, because std::clamp needs ordered bounds: SetRange(10, 5) gives
// the range 10 to 10 and position 10.
void CSliderCtrlEx::SetRange(int min, int max) {
  range_min = min;
  range_max = std::max(min, max);
  position = std::clamp(position, range_min, range_max);
  Refresh(false);
}

void CSliderCtrlEx::SetPos(int p) {
  // Setting the position from code sends no notification, so the target does not hear its own
  // updates back.
  p = std::clamp(p, range_min, range_max);
  if (p == position) return;
  position = p;
  Refresh(false);
}

void CSliderCtrlEx::SetBitmaps(const std::vector<wxBitmap>& five) {
  // A short vector leaves the remaining slots empty, and Reload then falls back to their resource
  // ids; entries past the fifth are ignored.
  for (std::size_t i = 0; i < given_.size(); ++i)
    given_[i] = i < five.size() ? five[i] : wxNullBitmap;
  RefreshSkin();
}

void CSliderCtrlEx::SetBitmapIds(int tn, int th, int tp, int td, int blank) {
  ids_ = {tn, th, tp, td, blank};
  // Given bitmaps win over ids in Reload, so those from an earlier SetBitmaps must go or the new
  // ids would have no effect.
  given_ = {};
  RefreshSkin();
}

void CSliderCtrlEx::SetThumbRect(const wxRect& rect) {
  thumb_rect = rect;
  Refresh(false);
}

void CSliderCtrlEx::SetMargins(int left, int right) {
  margin_left = left;
  margin_right = right;
  Refresh(false);
}

void CSliderCtrlEx::SetMarks(int start, int end) {
  if (start == mark_start && end == mark_end) return;
  mark_start = start;
  mark_end = end;
  Refresh(false);
}

void CSliderCtrlEx::RefreshSkin() {
  Reload();
  Refresh(false);
}

void CSliderCtrlEx::Reload() {
  for (std::size_t i = 0; i < images_.size(); ++i)
    images_[i] = given_[i].IsOk() ? given_[i]
                 : ids_[i]        ? LoadBitmapResource(ids_[i])
                                  : wxNullBitmap;
}

SliderGeometry CSliderCtrlEx::Geometry() const {
  const wxSize sz = GetClientSize();
  // An explicit thumb rectangle decides the width; otherwise the normal thumb image does, and
  // without either the thumb is 0 wide.
  int thumb_w = thumb_rect.width;
  if (thumb_rect.IsEmpty())
    thumb_w = images_[THUMB_NORMAL].IsOk() ? images_[THUMB_NORMAL].GetWidth() : 0;
  return SliderGeometry{0, sz.x, margin_left, margin_right, thumb_w, range_min, range_max};
}

wxRect CSliderCtrlEx::ThumbRect() const {
  const SliderGeometry g = Geometry();
  const wxBitmap& thumb = images_[THUMB_NORMAL];
  const int h = !thumb_rect.IsEmpty() ? thumb_rect.height : thumb.IsOk() ? thumb.GetHeight() : 0;
  // Centres the thumb vertically: a 10 pixel thumb in a 16 pixel slider starts at y = 3.
  const int y = (GetClientSize().y - h) / 2;
  return wxRect(g.ThumbLeft(position), y, g.thumb_width, h);
}

int CSliderCtrlEx::ThumbImageIndex() const {
  // The order is the priority: disabled hides pressed, and pressed hides hover.
  if (!IsThisEnabled()) return THUMB_DISABLED;
  if (pressed) return THUMB_PRESSED;
  if (thumb_hover) return THUMB_HOVER;
  return THUMB_NORMAL;
}

void CSliderCtrlEx::Draw(wxDC& dc) {
  CPainter painter(dc);
  const wxSize sz = GetClientSize();
  const SliderGeometry g = Geometry();
  const int centre = g.ThumbCentre(position);
  if (images_[BLANK].IsOk() && centre > 0) {
    // Centre the track image vertically in the slider.
    const int h = std::min(images_[BLANK].GetHeight(), sz.y);
    painter.TileHorizontal(images_[BLANK], wxRect(0, (sz.y - h) / 2, centre, h));
  }
  // Painted after the track and before the thumb, so the thumb stays visible over a mark. The bar
  // needs both marks in order, while a single mark still gets its tick.
  if (mark_start >= 0 || mark_end >= 0) {
    // Amber, apart from the track's own colour: the piece between the marks and a tick at each.
    const wxColour amber(255, 176, 64);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(amber));
    const int mid = sz.y / 2;
    if (mark_start >= 0 && mark_end > mark_start) {
      const int x0 = g.ThumbCentre(mark_start), x1 = g.ThumbCentre(mark_end);
      dc.DrawRectangle(x0, mid - 2, x1 - x0, 4);
    }
    for (int m : {mark_start, mark_end})
      if (m >= 0) dc.DrawRectangle(g.ThumbCentre(m) - 1, 1, 3, std::max(2, sz.y - 2));
  }
  const int index = ThumbImageIndex();
  // A state without an image of its own is drawn with the normal thumb.
  const wxBitmap& thumb = images_[index].IsOk() ? images_[index] : images_[THUMB_NORMAL];
  if (thumb.IsOk()) painter.DrawTransparent(thumb, kMagenta, thumb_rect, ThumbRect());
}

void CSliderCtrlEx::Notify(int code) {
  wxWindow* target = NotifyTarget();
  if (!target) return;
  wxCommandEvent ev(EVT_SKIN_HSCROLL, GetId());
  ev.SetEventObject(this);
  // The position takes the upper 16 bits, so the range has to fit a signed 16-bit number. Position
  // 100 with code 8 gives 6553608; the receiver gets them back with >> 16 and & 0xFFFF.
  ev.SetInt((position << 16) | code);
  target->GetEventHandler()->ProcessEvent(ev);
}

void CSliderCtrlEx::OnLButtonDown(wxMouseEvent& e) {
  // The position jumps to the pointer at once, but nothing is sent from here: a click without
  // movement is reported by the release.
  position = Geometry().PositionFromX(e.GetX());
  CBaseWnd::OnLButtonDown(e);
}

void CSliderCtrlEx::OnMouseMove(wxMouseEvent& e) {
  CBaseWnd::OnMouseMove(e);
  ShowHoverLabel(e.GetX());
  const int over = ThumbRect().Contains(e.GetPosition()) ? 1 : 0;
  if (over != thumb_hover) {
    thumb_hover = over;
    Refresh(false);
  }
  if (pressed) {
    position = Geometry().PositionFromX(e.GetX());
    Refresh(false);
    Notify(SB_THUMBTRACK);
  }
}

void CSliderCtrlEx::OnLButtonUp(wxMouseEvent& e) {
  if (pressed) {
    // The final position is stored before the base handler and the closing notification run, so
    // both see where the drag ended.
    position = Geometry().PositionFromX(e.GetX());
    CBaseWnd::OnLButtonUp(e);
    Notify(SB_ENDSCROLL);
    return;
  }
  CBaseWnd::OnLButtonUp(e);
}

void CSliderCtrlEx::OnLeave() {
  thumb_hover = 0;
  HideHoverLabel();
  CBaseWnd::OnLeave();
}

}  // namespace kavrin
