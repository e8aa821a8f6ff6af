#pragma once
// An outline rectangle on the desktop for drag-resizing. The desktop cannot be drawn on with
// XOR here, so the outline is four thin borderless windows that float above everything.
#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <array>

class wxFrame;

namespace kavrin {

class CRubberBand {
 public:
  explicit CRubberBand(wxColour colour = wxColour(125, 125, 125));
  ~CRubberBand();
  CRubberBand(const CRubberBand&) = delete;
  CRubberBand& operator=(const CRubberBand&) = delete;

  // Shows the outline of `screen_rect` (one pixel wide), or moves it there.
  void ShowAt(const wxRect& screen_rect);
  void Hide();
  bool IsShown() const { return shown_; }
  const wxRect& rect() const { return rect_; }
  // The four edge windows' rectangles for `r`: top, bottom, left, right.
  static std::array<wxRect, 4> EdgeRects(const wxRect& r);

 private:
  wxColour colour_;
  std::array<wxFrame*, 4> edges_{};
  wxRect rect_;
  bool shown_ = false;
};

}  // namespace kavrin
