/*
 * Draws a push button from one image per state and reports clicks to the notify target as
 * wxEVT_BUTTON. Both ways of setting images store their sources and run RefreshSkin, where Reload
 * builds the working images that Draw picks from by CurrentState. A press inside the mask region
 * can start a timer that sends repeated commands; releasing the button or losing the capture stops
 * it.
 */
#include "skin/button_ex.h"

#include <wx/dc.h>

#include "skin/colour.h"
#include "skin/painter.h"

namespace kavrin {

namespace {
CButtonEx::ClockFn g_clock;
}

CButtonEx::CButtonEx() : CBaseWnd("ButtonEx") {
  // Without BASE_TRACK_HOVER the base class would not set `hovering` on mouse movement, and the
  // hover image would not appear.
  style_flags |= BASE_ASK_BACKGROUND | BASE_TRACK_HOVER;
  repeat_timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnRepeatTimer(); });
}

void CButtonEx::SetClock(ClockFn clock) { g_clock = std::move(clock); }

AutoRepeat::Clock::time_point CButtonEx::Now() {
  return g_clock ? g_clock() : AutoRepeat::Clock::now();
}

void CButtonEx::SetBitmaps(const wxBitmap& normal, const wxBitmap& hover, const wxBitmap& pressed,
                           const wxBitmap& disabled, const wxBitmap& mask,
                           const wxRect& source_rect) {
  // Slot 0 stays empty so that the images sit at 1 to 5, the same indexes as ids_ and images_.
  given_ = {wxNullBitmap, normal, hover, pressed, disabled, mask};
  source_rect_ = source_rect;
  RefreshSkin();
}

void CButtonEx::SetBitmaps(const std::vector<wxBitmap>& five, const wxRect& source_rect) {
  // A short vector is allowed: missing entries become null bitmaps, and Draw falls back to the
  // normal image.
  auto at = [&](std::size_t i) { return i < five.size() ? five[i] : wxNullBitmap; };
  SetBitmaps(at(0), at(1), at(2), at(3), at(4), source_rect);
}

void CButtonEx::SetBitmapIds(int normal, int hover, int pressed, int disabled, int mask,
                             const wxRect& source_rect) {
  ids_ = {0, normal, hover, pressed, disabled, mask};
  source_rect_ = source_rect;
  RefreshSkin();
}

void CButtonEx::RefreshSkin() {
  Reload();
  Refresh(false);
}

void CButtonEx::Reload() {
  // Starting again from the sources keeps tint and luminance changes from adding up over repeated
  // refreshes. A bitmap given directly wins over an id in the same slot.
  for (int i = 1; i <= 5; ++i) {
    // Our own copy: recolouring must not change the storage's shared image.
    if (given_[i].IsOk())
      images_[i] =
          given_[i].GetSubBitmap(wxRect(0, 0, given_[i].GetWidth(), given_[i].GetHeight()));
    else
      images_[i] = ids_[i] ? LoadBitmapResource(ids_[i]) : wxNullBitmap;
  }
  if (style_flags & BUTTON_TINT) {
    const int hue = SystemRgbToHls(GetBaseColour()).hue;
    // Stops at 4 to leave the mask in slot 5 untouched, since its colours define the region.
    for (int i = 1; i <= 4; ++i)
      if (images_[i].IsOk()) TintBitmap(images_[i], hue);
  }
  if (style_flags & BUTTON_LUMINANCE) {
    AdjustLuminance(images_[IMG_HOVER], 20);
    AdjustLuminance(images_[IMG_PRESSED], -20);
  }
  // The source rectangle decides the size, then the normal image; with neither, the window keeps
  // its size.
  wxSize size = source_rect_.GetSize();
  if (source_rect_.IsEmpty() && images_[IMG_NORMAL].IsOk()) size = images_[IMG_NORMAL].GetSize();
  if (size.x > 0 && size.y > 0) SetSize(size);
  if (style_flags & BUTTON_MASK_REGION)
    SetWindowRegion(RegionFromBitmap(images_[IMG_MASK], source_rect_));
}

// Disabled outranks pressed, and pressed outranks hover. A toggled button looks pressed even with
// the mouse elsewhere.
int CButtonEx::CurrentState() const {
  if (!IsThisEnabled()) return DISABLED;
  if ((toggled && (style_flags & BUTTON_TOGGLE)) || pressed) return PRESSED;
  if (hovering) return HOVER;
  return NORMAL;
}

void CButtonEx::Draw(wxDC& dc) {
  state = CurrentState();
  // A state without its own image shows the normal one rather than nothing.
  const wxBitmap& img = images_[state].IsOk() ? images_[state] : images_[IMG_NORMAL];
  if (!img.IsOk()) return;
  const wxSize sz = GetClientSize();
  CPainter(dc).DrawTransparent(img, kMagenta, source_rect_, wxRect(0, 0, sz.x, sz.y));
}

void CButtonEx::SendCommand(bool post) {
  wxWindow* target = NotifyTarget();
  if (!target) return;
  wxCommandEvent ev(wxEVT_BUTTON, GetId());
  ev.SetEventObject(this);
  // A posted event is handled after the current mouse handler has finished; a processed one runs
  // before SendCommand returns.
  if (post)
    wxPostEvent(target->GetEventHandler(), ev);
  else
    target->GetEventHandler()->ProcessEvent(ev);
}

void CButtonEx::OnLButtonDown(wxMouseEvent& e) {
  // `pressed` stays 0 here, so the matching release sends no command.
  if (!HitTestPoint(e.GetPosition())) return;  // outside the mask region
  CBaseWnd::OnLButtonDown(e);
  if (style_flags & BUTTON_AUTO_REPEAT) {
    repeat_.Start(Now());
    repeat_timer_.StartOnce(static_cast<int>(AutoRepeat::kFirstDelay.count()));
  }
}

void CButtonEx::OnRepeatTimer() {
  // A timer event may still arrive after the repeat was stopped.
  if (!repeat_.running()) return;
  const auto now = Now();
  for (int n = repeat_.Due(now); n > 0; --n) SendCommand(false);
  const auto wait =
      std::chrono::duration_cast<std::chrono::milliseconds>(repeat_.next_due() - now).count();
  // The floor of 1 ms covers a due time already passed; wx reads -1 as the previous interval.
  repeat_timer_.StartOnce(static_cast<int>(std::max<long long>(wait, 1)));
}

void CButtonEx::OnLButtonUp(wxMouseEvent& e) {
  repeat_.Stop();
  repeat_timer_.Stop();
  const bool was_pressed = pressed != 0;
  // Releasing outside the button cancels the click. The toggle flips before the command is sent,
  // so the receiver sees the new value.
  if (was_pressed && HitTestPoint(e.GetPosition())) {
    if (style_flags & BUTTON_TOGGLE) toggled = !toggled;
    SendCommand(true);
  }
  CBaseWnd::OnLButtonUp(e);
}

// Ends the press without sending a command or changing `toggled`.
void CButtonEx::OnCaptureLost() {
  repeat_.Stop();
  repeat_timer_.Stop();
  CBaseWnd::OnCaptureLost();
}

}  // namespace kavrin
