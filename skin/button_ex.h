#pragma once
// Bitmap push button with hover, pressed and disabled images, optional tint, mask region,
// toggle and auto-repeat.
#include <wx/timer.h>

#include <array>
#include <functional>

#include "skin/base_wnd.h"
#include "skin/geometry.h"

namespace kavrin {

enum ButtonStyle : std::uint32_t {
  BUTTON_TINT = 0x20000,         // tint normal/hover/pressed/disabled to the base colour's hue
  BUTTON_MASK_REGION = 0x40000,  // window region from the mask image
  BUTTON_TOGGLE = 0x80000,
  BUTTON_LUMINANCE = 0x100000,  // hover 20 lighter, pressed 20 darker
  BUTTON_AUTO_REPEAT = 0x200000,
};

class CButtonEx : public CBaseWnd {
 public:
  enum State { NORMAL = 1, HOVER = 2, PRESSED = 3, DISABLED = 4 };
  enum Image { IMG_NORMAL = 1, IMG_HOVER, IMG_PRESSED, IMG_DISABLED, IMG_MASK };

  CButtonEx();

  // Handles (typically the five of a skin button component); invalid ones count as not given.
  void SetBitmaps(const wxBitmap& normal, const wxBitmap& hover, const wxBitmap& pressed,
                  const wxBitmap& disabled, const wxBitmap& mask,
                  const wxRect& source_rect = wxRect());
  void SetBitmaps(const std::vector<wxBitmap>& five, const wxRect& source_rect = wxRect());
  // Resource ids, loaded when no handle is given for an image.
  void SetBitmapIds(int normal, int hover, int pressed, int disabled, int mask,
                    const wxRect& source_rect = wxRect());
  void RefreshSkin() override;  // reload the images and repaint
  void Draw(wxDC& dc) override;

  // The image the current state draws, after tint and luminance.
  const wxBitmap& image(int index) const { return images_[index]; }
  int CurrentState() const;

  int state = NORMAL;
  bool toggled = false;

  // Time source of the auto-repeat; tests replace it.
  using ClockFn = std::function<AutoRepeat::Clock::time_point()>;
  static void SetClock(ClockFn clock);
  // The repeat timer's work: one command per repeat that fell due, then the next wake-up.
  void OnRepeatTimer();
  bool repeating() const { return repeat_.running(); }

 protected:
  void OnLButtonDown(wxMouseEvent& e) override;
  void OnLButtonUp(wxMouseEvent& e) override;
  void OnCaptureLost() override;

 private:
  void Reload();
  void SendCommand(bool post);
  static AutoRepeat::Clock::time_point Now();

  std::array<wxBitmap, 6> images_;
  std::array<wxBitmap, 6> given_;
  std::array<int, 6> ids_{};
  wxRect source_rect_;
  AutoRepeat repeat_;
  wxTimer repeat_timer_;
};

}  // namespace kavrin
