/*
 * Frames a screen rectangle with four separate top-level windows. ShowAt creates them on first use
 * and afterwards moves them; Hide keeps them for the next time, and the destructor destroys them.
 */
#include "skin/rubber_band.h"

#include <wx/frame.h>

namespace kavrin {

CRubberBand::CRubberBand(wxColour colour) : colour_(colour) {}

CRubberBand::~CRubberBand() {
  for (wxFrame* f : edges_)
    if (f) f->Destroy();
}

// Sizes below 1 count as 1. For a 10 by 5 rectangle at (0, 0) the bottom edge lies at y 4 and the
// right edge at x 9, both inside it.
std::array<wxRect, 4> CRubberBand::EdgeRects(const wxRect& r) {
  const int w = std::max(r.width, 1), h = std::max(r.height, 1);
  return {wxRect(r.x, r.y, w, 1), wxRect(r.x, r.y + h - 1, w, 1), wxRect(r.x, r.y, 1, h),
          wxRect(r.x + w - 1, r.y, 1, h)};
}

void CRubberBand::ShowAt(const wxRect& screen_rect) {
  rect_ = screen_rect;
  const auto rects = EdgeRects(screen_rect);
  for (std::size_t i = 0; i < edges_.size(); ++i) {
    if (!edges_[i]) {
      edges_[i] =
          new wxFrame(nullptr, wxID_ANY, wxString(), rects[i].GetPosition(), rects[i].GetSize(),
                      wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW);
      edges_[i]->SetBackgroundColour(colour_);
    }
    edges_[i]->SetSize(rects[i]);
    if (!edges_[i]->IsShown()) edges_[i]->ShowWithoutActivating();
  }
  shown_ = true;
}

void CRubberBand::Hide() {
  for (wxFrame* f : edges_)
    if (f) f->Hide();
  shown_ = false;
}

}  // namespace kavrin
