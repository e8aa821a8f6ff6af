#pragma once
// Horizontal bitmap slider: a filled track image up to the thumb and a thumb by state.
// Notifies with EVT_SKIN_HSCROLL, GetInt() = (position << 16) | code.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "skin/base_wnd.h"
#include "skin/geometry.h"

namespace kavrin {

class CSliderCtrlEx : public CBaseWnd {
 public:
  enum Image { THUMB_NORMAL = 0, THUMB_HOVER, THUMB_PRESSED, THUMB_DISABLED, BLANK };
  CSliderCtrlEx();
  ~CSliderCtrlEx() override;

  void SetRange(int min, int max);
  void SetPos(int position);  // clamped to the range, repaints
  int GetPos() const { return position; }
  void SetBitmaps(const std::vector<wxBitmap>& five);
  void SetBitmapIds(int thumb_normal, int thumb_hover, int thumb_pressed, int thumb_disabled,
                    int blank);
  void SetThumbRect(const wxRect& rect);
  void SetMargins(int left, int right);
  // Start and end marks of a piece in slider positions (-1: none), drawn over the track.
  void SetMarks(int start, int end);
  void RefreshSkin() override;
  void Draw(wxDC& dc) override;

  // The text of a small label above the pointer while it is over the slider, for the
  // position under it; none when not set or empty.
  std::function<std::string(int position)> hover_text;
  // The label's window while shown, else null.
  wxWindow* HoverLabel() const;

  SliderGeometry Geometry() const;
  wxRect ThumbRect() const;  // where the thumb is drawn, client coordinates
  int ThumbImageIndex() const;

  int range_min = 0, range_max = 100, position = 0;
  wxRect thumb_rect;
  int margin_left = 0, margin_right = 0;
  int thumb_hover = 0;
  int mark_start = -1, mark_end = -1;

 protected:
  void OnLButtonDown(wxMouseEvent& e) override;
  void OnLButtonUp(wxMouseEvent& e) override;
  void OnMouseMove(wxMouseEvent& e) override;
  void OnLeave() override;

 private:
  void Reload();
  void Notify(int code);
  void ShowHoverLabel(int x);
  void HideHoverLabel();
  class Label;
  Label* label_ = nullptr;
  std::array<wxBitmap, 5> images_, given_;
  std::array<int, 5> ids_{};
};

}  // namespace kavrin
