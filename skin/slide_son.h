#pragma once
// Docking dialog base of the satellite windows (sensor, map frame, playlist): an
// undecorated top-level window that docks below its owner, slides in, snaps to the owner's
// edges while dragged and follows the owner when it moves.
#include <wx/dialog.h>

#include "skin/docking.h"

namespace kavrin {

class CSlideSon : public wxDialog {
 public:
  CSlideSon();

  // `owner` becomes the parent's parent (the main frame), or the parent when it has none.
  virtual bool Create(int template_id, wxWindow* parent, const wxSize& size = wxDefaultSize);
  virtual void OnOK();
  virtual void OnCancel();
  virtual void FollowOwner();
  virtual void PlaceAt(const wxRect& rect);
  void SlideIn();
  // Docked below the owner at `align` (ALIGN_*), placed at once rather than slid in.
  void DockBelowOwner(int align) {
    mode = kDockMode;
    alignment = align;
    slide_delay = 0;
    slide_counter = 0;
  }

  // Drag bookkeeping, also fed by a move handle's forwarded mouse messages.
  void BeginDrag();
  void EndDrag();

  wxWindow* owner = nullptr;
  int mode = 1;
  int slide_delay = 0;  // ms per 5-pixel step; 0 = no animation
  int slide_counter = 0;
  int alignment = ALIGN_LEFT;
  Rect owner_rect, own_rect;
  int docked = 0;
  int dragging = 0;
  int offset = 0;
  static int map_frame_width;  // W of the 264 rule

  Rect OwnerRect() const;
  Rect OwnRect() const;

 protected:
  void DoSetSize(int x, int y, int width, int height, int flags) override;

 private:
  DockState State() const;
  void Store(const DockState& s);
  bool snapping_ = false;
};

}  // namespace kavrin
