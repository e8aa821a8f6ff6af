/*
 * Paints skinned controls into an off-screen bitmap and copies the finished picture to the window
 * in one blit. Render first fills the background, either by having the owner draw its own pixels
 * into the child's buffer or by clearing to a plain colour, and then calls Draw for the content.
 * An owner with a cache answers from it, and one without renders itself anew, which may in turn
 * ask its own owner. Mouse handlers keep the hover and press state and repaint on a change, while
 * dropped paths go through one process-wide handler or straight to the main view.
 */
#include "skin/base_wnd.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dnd.h>
#include <wx/nonownedwnd.h>

#include <algorithm>
#include <filesystem>

#include "skin/painter.h"
#include "skin/resource_library.h"
#include "skin/skin_log.h"
#include "skin/skin_messages.h"

namespace kavrin {

namespace {

constexpr int kHoverWatchMs = 200;

// A function-local static, so the list exists even for a control constructed during the static
// initialisation of another source file.
std::vector<CBaseWnd*>& InstanceList() {
  static std::vector<CBaseWnd*> list;
  return list;
}

const ResourceLibrary* g_default_module = nullptr;
WindowHandle g_main_view = 0;
CBaseWnd::DropHandler g_drop_handler;

// Where `from`'s client origin lies in `to`'s client coordinates.
wxPoint OffsetIn(wxWindow* from, wxWindow* to) {
  wxPoint sum(0, 0);
  // Adds up positions along the parent chain: a child at (10, 5) in a panel at (0, 40) of `to`
  // gives (10, 45). Screen coordinates serve only when `to` is not met on the way.
  for (wxWindow* w = from; w && !w->IsTopLevel(); w = w->GetParent()) {
    if (w == to) return sum;
    sum += w->GetPosition();
    // Catches a top-level `to`, which the loop condition keeps `w` from ever reaching.
    if (w->GetParent() == to) return sum;
  }
  if (from == to) return wxPoint(0, 0);
  return from->ClientToScreen(wxPoint(0, 0)) - to->ClientToScreen(wxPoint(0, 0));
}

class SkinDropTarget : public wxFileDropTarget {
 public:
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
    std::vector<std::string> paths;
    for (const wxString& n : names) paths.push_back(n.utf8_string());
    CBaseWnd::HandleDrop(paths);
    return true;
  }
};

}  // namespace

bool IsSwallowedKey(int key_code) {
  return key_code == WXK_RETURN || key_code == WXK_NUMPAD_ENTER || key_code == WXK_ESCAPE;
}

CBaseWnd::CBaseWnd(const char* name) : class_name(name) { InstanceList().push_back(this); }

CBaseWnd::~CBaseWnd() {
  auto& list = InstanceList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool CBaseWnd::Create(wxWindow* parent, wxWindowID id, const wxRect& rect, long style) {
  // Stops wx from erasing the window before each paint event, which would flicker ahead of the
  // blit.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(),
                        style | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE))
    return false;
  Bind(wxEVT_PAINT, &CBaseWnd::OnPaint, this);
  Bind(wxEVT_CHAR_HOOK, &CBaseWnd::OnCharHook, this);
  // Not skipping the event ends its processing here, so Enter and Escape get no default handling.
  Bind(wxEVT_KEY_DOWN, [](wxKeyEvent& e) {
    if (!IsSwallowedKey(e.GetKeyCode())) e.Skip();
  });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { OnLButtonDown(e); });
  // wx sends a double click in place of the second button-down, so without this line every other
  // press of a fast series would be lost.
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) { OnLButtonDown(e); });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { OnLButtonUp(e); });
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { OnMouseMove(e); });
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
    if (hovering) OnLeave();
    e.Skip();
  });
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { OnCaptureLost(); });
  // SetOwner gives the timer its id, so it has to come before GetId() below. Binding to that id
  // keeps the ticks of a subclass's own timers out of this handler.
  hover_watch_.SetOwner(this);
  Bind(
      wxEVT_TIMER, [this](wxTimerEvent&) { DropHoverAwayFromPointer(); }, hover_watch_.GetId());
  Bind(EVT_WINDOW_MESSAGE, [this](WindowMessageEvent& e) {
    if (e.message() != WM_BACKGROUND_REQUEST || !e.lparam()) {
      e.Skip();
      return;
    }
    PaintChildBackground(WindowFromHandle(static_cast<WindowHandle>(e.wparam())),
                         *reinterpret_cast<const BackgroundRequest*>(e.lparam()));
    e.SetResult(1);
  });
  // The window takes ownership of the drop target and deletes it.
  SetDropTarget(NewDropTarget());
  return true;
}

void CBaseWnd::RefreshSkin() { Refresh(false); }

void CBaseWnd::Draw(wxDC&) {}

void CBaseWnd::OnHover() {
  hovering = 1;
  hover_watch_.Start(kHoverWatchMs);
  Refresh(false);
}

void CBaseWnd::OnLeave() {
  hovering = 0;
  hover_watch_.Stop();
  Refresh(false);
}

// Polls because a leave event may never arrive. A hover left behind this way ends at the next
// tick, about 200 ms later at most.
void CBaseWnd::DropHoverAwayFromPointer() {
  if (!hovering) {
    hover_watch_.Stop();
    return;
  }
  if (HasCapture()) return;  // a press held and dragged off still belongs here
  if (!IsShownOnScreen() || !GetScreenRect().Contains(wxGetMousePosition())) OnLeave();
}

bool CBaseWnd::Enable(bool enable) {
  const bool changed = wxWindow::Enable(enable);
  if (changed) Refresh(false);
  return changed;
}

void CBaseWnd::RequestBackground(wxDC& dc) {
  const wxSize sz = GetClientSize();
  wxWindow* owner = BackgroundTarget();
  // Whatever the owner does not paint shows its background colour, never stale pixels.
  dc.SetBackground(wxBrush(owner ? owner->GetBackgroundColour() : GetBackgroundColour()));
  dc.Clear();
  if (!owner) return;
  // `req` lives on the stack, so the owner must be done with it before this function returns.
  BackgroundRequest req{&dc, 0, 0, sz.x, sz.y};
  if (auto* bo = dynamic_cast<BackgroundOwner*>(owner))
    bo->PaintChildBackground(this, req);
  else
    SendSkinMessage(owner, WM_BACKGROUND_REQUEST, static_cast<WPARAM_>(RegisterWindow(this)),
                    reinterpret_cast<LPARAM_>(&req));
}

void CBaseWnd::Render(wxDC& dc) {
  if (style_flags & BASE_ASK_BACKGROUND) {
    RequestBackground(dc);
  } else {
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
  }
  Draw(dc);
}

// `req` is in the child's coordinates and `off` is the same corner in this window's. For a child
// at (20, 10) asking for 0,0 to 50,30, the area from (20, 10) to (70, 40) is copied to the child's
// (0, 0).
void CBaseWnd::PaintChildBackground(wxWindow* child, const BackgroundRequest& req) {
  if (!child || !req.dc) return;
  const int w = req.right - req.left, h = req.bottom - req.top;
  if (w <= 0 || h <= 0) return;
  const wxPoint off = OffsetIn(child, this) + wxPoint(req.left, req.top);
  // The cache holds this window's last paint, so a change here shows behind the children only once
  // this window has painted again.
  if (cache.IsOk()) {
    wxMemoryDC src;
    src.SelectObjectAsSource(cache);
    req.dc->Blit(req.left, req.top, w, h, &src, off.x, off.y);
    return;
  }
  // No cache kept: render this window now so that the child still shows what lies behind it.
  const wxSize sz = GetClientSize();
  if (sz.x <= 0 || sz.y <= 0) return;
  wxBitmap tmp(sz);
  wxMemoryDC m(tmp);
  Render(m);
  req.dc->Blit(req.left, req.top, w, h, &m, off.x, off.y);
}

void CBaseWnd::OnPaint(wxPaintEvent&) {
  // Constructed ahead of the size check because wx expects a paint DC in every paint handler, even
  // one that draws nothing.
  wxPaintDC pdc(this);
  const wxSize sz = GetClientSize();
  if (sz.x <= 0 || sz.y <= 0) return;
  wxBitmap temp;
  wxBitmap* target = &temp;
  if (style_flags & BASE_CACHE_BACKGROUND) {
    // Only the bitmap is reused while the size stays the same; its content is rendered again on
    // every paint.
    if (!cache.IsOk() || cache.GetSize() != sz) {
      cache = wxBitmap(sz);
      ++cache_rebuilds;
    }
    target = &cache;
  } else {
    temp = wxBitmap(sz);
  }
  wxMemoryDC mdc(*target);
  Render(mdc);
  pdc.Blit(0, 0, sz.x, sz.y, &mdc, 0, 0);
}

void CBaseWnd::OnCharHook(wxKeyEvent& e) {
  if (IsSwallowedKey(e.GetKeyCode())) return;
  e.Skip();
}

bool CBaseWnd::TryBefore(wxEvent& event) {
  // The hook sees the event ahead of this window's own handlers. Its answer is ignored, so normal
  // processing follows either way.
  if (message_hook && (dynamic_cast<wxMouseEvent*>(&event) || dynamic_cast<wxKeyEvent*>(&event)))
    SendSkinMessage(message_hook, WM_MESSAGE_HOOK, 0, reinterpret_cast<LPARAM_>(&event));
  return wxWindow::TryBefore(event);
}

void CBaseWnd::OnLButtonDown(wxMouseEvent&) {
  pressed = 1;
  // Capture brings the button-up here even when the pointer has left the control, so `pressed`
  // gets cleared.
  if (!HasCapture()) CaptureMouse();
  Refresh(false);
}

void CBaseWnd::OnLButtonUp(wxMouseEvent&) {
  pressed = 0;
  if (HasCapture()) ReleaseMouse();
  Refresh(false);
}

void CBaseWnd::OnMouseMove(wxMouseEvent& e) {
  if ((style_flags & BASE_TRACK_HOVER) && !hovering) OnHover();
  e.Skip();
}

void CBaseWnd::OnCaptureLost() {
  // The capture is already gone at this point, so ReleaseMouse must not be called; only the press
  // state is reset.
  pressed = 0;
  Refresh(false);
}

wxBitmap CBaseWnd::LoadBitmapResource(int id) const {
  const ResourceLibrary* lib = module ? module : g_default_module;
  wxBitmap bmp = lib ? BitmapFromBmpBytes(lib->LoadBitmap(id)) : wxNullBitmap;
  if (!bmp.IsOk()) SkinTrace("./BaseWnd", 345, kSkinLogLevel, "Fail LoadImage:%d", id);
  return bmp;
}

int CBaseWnd::SetZOrder(wxWindow* const windows[], int count) {
  if (count < 2) return 1;
  // All entries are checked before any window moves, so a failure leaves the stacking as it was.
  for (int i = 0; i < count; ++i) {
    if (!windows || !windows[i] || windows[i]->GetParent() != windows[0]->GetParent()) {
      SkinTrace("./BaseWnd", 539, kSkinLogLevel, "CBaseWnd::SetZOrder fail");
      return 0;
    }
  }
  // Lowering each in turn leaves them stacked in the given order, the first on top.
  for (int i = 0; i < count; ++i) windows[i]->Lower();
  return 1;
}

const std::vector<CBaseWnd*>& CBaseWnd::Instances() { return InstanceList(); }

void CBaseWnd::SetWindowRegion(const wxRegion& region) {
  region_ = region;
  Refresh(false);
}

bool CBaseWnd::HitTestPoint(const wxPoint& p) const {
  const wxSize sz = GetClientSize();
  if (p.x < 0 || p.y < 0 || p.x >= sz.x || p.y >= sz.y) return false;
  // An empty region means no limit: the whole client area counts as hit.
  return region_.IsEmpty() || region_.Contains(p) == wxInRegion;
}

bool ApplyWindowShape(wxWindow* window, const wxRegion& region) {
  // Only non-owned windows have SetShape, so the cast fails for a child control and the result is
  // false.
  auto* top = dynamic_cast<wxNonOwnedWindow*>(window);
  return top && top->SetShape(region);
}

// An empty handler restores direct delivery to the main view.
void CBaseWnd::SetDropHandler(DropHandler handler) { g_drop_handler = std::move(handler); }
void CBaseWnd::SetMainView(wxWindow* view) { g_main_view = view ? RegisterWindow(view) : 0; }
wxWindow* CBaseWnd::MainView() { return WindowFromHandle(g_main_view); }
void CBaseWnd::SetDefaultModule(const ResourceLibrary* library) { g_default_module = library; }

wxDropTarget* CBaseWnd::NewDropTarget() { return new SkinDropTarget; }

void CBaseWnd::HandleDrop(const std::vector<std::string>& paths) {
  if (g_drop_handler)
    g_drop_handler(paths);
  else
    DeliverDroppedPaths(paths);
}

void CBaseWnd::DeliverDroppedPaths(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    std::error_code ec;
    // Follows symbolic links, so a link to a folder counts as a folder. The error_code form does
    // not throw: a path that cannot be examined is skipped and the rest of the drop goes on.
    const auto st = std::filesystem::status(path, ec);
    if (ec) continue;
    std::uint32_t message;
    if (std::filesystem::is_directory(st))
      message = WM_OPEN_FOLDER_PATH;
    else if (std::filesystem::is_regular_file(st))
      message = WM_ADD_FILE_PATH;
    else
      continue;
    const std::string text = path.substr(0, 1023);
    SendWindowMessage(g_main_view, message, 0, reinterpret_cast<LPARAM_>(text.c_str()));
  }
}

}  // namespace kavrin
