/*
 * Implements a borderless dialog that slides out of its owner window, docks to it and moves along
 * with it. Its handlers turn mouse and skin handle events into the start and end of a drag, and
 * DoSetSize snaps the moves made in between. The docking arithmetic lives in free functions that
 * work on a DockState, which State() fills from the members and Store() partly writes back. Create
 * has to succeed before the other methods are used, as it picks the owner and binds the handlers.
 */
#include "skin/slide_son.h"

#include <wx/frame.h>
#include <wx/utils.h>

#include <cstdlib>

#include "platform/message.h"
#include "skin/skin_messages.h"

namespace kavrin {

// One value for all instances, used both for snapping and for following the owner.
int CSlideSon::map_frame_width = kMapFrameWidth;

namespace {
// Right and bottom lie one past the last pixel: position 10,20 with size 100x50 becomes
// 10,20,110,70.
Rect FromWx(const wxRect& r) { return Rect{r.x, r.y, r.x + r.width, r.y + r.height}; }
}  // namespace

CSlideSon::CSlideSon() = default;

// Docks to the parent's own parent when there is one, so a dialog created from a child panel
// follows the window around that panel. The delay of 0 means no animation until it is changed.
bool CSlideSon::Create(int template_id, wxWindow* parent, const wxSize& size) {
  owner = parent && parent->GetParent() ? parent->GetParent() : parent;
  slide_delay = 0;
  mode = 1;
  // Undecorated, off the task bar, above the main window; it still takes keyboard focus.
  if (!wxDialog::Create(parent, template_id, wxString(), wxDefaultPosition, size,
                        wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT))
    return false;
  // The event is not skipped, so closing only hides the dialog and it can be shown again.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    if (e.GetId() == wxID_OK)
      OnOK();
    else if (e.GetId() == wxID_CANCEL)
      OnCancel();
    else
      e.Skip();
  });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
    BeginDrag();
    e.Skip();
  });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
    EndDrag();
    e.Skip();
  });
  Bind(EVT_SKIN_HANDLE_DOWN, [this](SkinHandleEvent& e) {
    BeginDrag();
    e.Skip();
  });
  Bind(EVT_SKIN_HANDLE_UP, [this](SkinHandleEvent& e) {
    EndDrag();
    e.Skip();
  });
  return true;
}

// Screen coordinates, or an empty rectangle without an owner.
Rect CSlideSon::OwnerRect() const { return owner ? FromWx(owner->GetScreenRect()) : Rect{}; }
Rect CSlideSon::OwnRect() const { return FromWx(GetScreenRect()); }

DockState CSlideSon::State() const {
  return DockState{mode, alignment, docked != 0, dragging != 0, offset};
}

// Mode and alignment are not written back; a change to them in the state would be lost.
void CSlideSon::Store(const DockState& s) {
  docked = s.docked ? 1 : 0;
  dragging = s.dragging ? 1 : 0;
  offset = s.offset;
}

void CSlideSon::BeginDrag() { dragging = 1; }

// Records where the drag ended relative to the owner, so that later calculations start from the
// place the user chose.
void CSlideSon::EndDrag() {
  dragging = 0;
  if (mode == kDockMode) offset = DockOffset(alignment, OwnerRect(), OwnRect());
}

// A width or height that is not positive stands for the current size when the snapping rectangle
// is built.
void CSlideSon::DoSetSize(int x, int y, int width, int height, int flags) {
  // Snapping while the user drags the window, as a move is about to happen.
  if (dragging && owner && !snapping_ && x != wxDefaultCoord && y != wxDefaultCoord) {
    const wxSize cur = GetSize();
    const int w = width > 0 ? width : cur.x, h = height > 0 ? height : cur.y;
    const Point p = SnapToOwner(Rect{x, y, x + w, y + h}, OwnerRect(), map_frame_width);
    x = p.x;
    y = p.y;
  }
  wxDialog::DoSetSize(x, y, width, height, flags);
  // Runs after the move with the snapped y, so a window pulled to the owner's bottom edge counts
  // as docked. Outside a drag the flag is left alone.
  if (mode == kDockMode && dragging && owner && y != wxDefaultCoord)
    docked = std::abs(OwnerRect().bottom - y) <= kSnapTolerance ? 1 : 0;
}

void CSlideSon::PlaceAt(const wxRect& rect) {
  owner_rect = OwnerRect();
  own_rect = OwnRect();
  // Cleared before State() is read, so an offset from an earlier drag does not shift the new
  // place.
  offset = 0;
  const Rect r = PlaceAtRect(State(), owner_rect, own_rect, FromWx(rect));
  if (mode != kDockMode) {
    SetSize(r.left, r.top, r.width(), r.height());
    ShowWithoutActivating();
    return;
  }
  // In dock mode the window is hidden before it moves and stays hidden until SlideIn shows it.
  Hide();
  SetSize(r.left, r.top, r.width(), r.height());
}

void CSlideSon::SlideIn() {
  owner_rect = OwnerRect();
  own_rect = OwnRect();
  const int w = own_rect.width();
  if (mode == kDockMode) {
    const int x = AlignedX(alignment, owner_rect, w);
    const std::vector<int> tops = SlideSteps(owner_rect, own_rect, slide_delay > 0);
    bool shown = false;
    for (int top : tops) {
      // The first move comes before showing, so the window does not flash at its old place.
      Move(x, top);
      if (!shown) {
        ShowWithoutActivating();
        shown = true;
      }
      if (slide_delay > 0) {
        // Paints at once, because the sleep below blocks the event loop.
        Update();
        wxMilliSleep(slide_delay);
      }
    }
    docked = 1;
    offset = 0;
    return;
  }
  if (slide_delay > 0) {
    // Sideways: leftwards out of the owner's left edge, or out to the owner's right side.
    const int from = mode == 0 ? owner_rect.left : owner_rect.right - w;
    const int to = mode == 0 ? owner_rect.left - w : owner_rect.right;
    // With the owner's left edge at 300 and a width of 203, x runs from 300 down to 100 in steps
    // of 5.
    const int step = to > from ? 5 : -5;
    ShowWithoutActivating();
    for (int x = from; step > 0 ? x < to : x > to; x += step) {
      Move(x, own_rect.top);
      Update();
      wxMilliSleep(slide_delay);
    }
    // Lands exactly on the target, 97 in that example, which the steps of 5 would miss.
    Move(to, own_rect.top);
  } else {
    ShowWithoutActivating();
  }
}

void CSlideSon::FollowOwner() {
  owner_rect = OwnerRect();
  own_rect = OwnRect();
  DockState s = State();
  const auto next = kavrin::FollowOwner(s, owner_rect, own_rect, map_frame_width);
  // The state is stored even when no new rectangle results, since the calculation may have changed
  // its flags or offset.
  Store(s);
  if (next) {
    // Keeps DoSetSize from snapping a position that has already been calculated.
    snapping_ = true;
    SetSize(next->left, next->top, next->width(), next->height());
    snapping_ = false;
  }
}

// Sends the same message and arguments as OnCancel, so the owner cannot tell the two apart by it.
void CSlideSon::OnOK() {
  if (owner) PostSkinMessage(owner, WM_SLIDESON_CLOSED, 1, 0);
  Hide();
}

void CSlideSon::OnCancel() {
  if (owner) PostSkinMessage(owner, WM_SLIDESON_CLOSED, 1, 0);
  Hide();
}

}  // namespace kavrin
