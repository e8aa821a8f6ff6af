#pragma once
// Common base of the skinned child controls: double-buffered painting over a background
// borrowed from the owner, hover and press tracking, Enter/Escape filtering, a message
// hook, bitmap loading with failure lines, and dropping of files and folders.
#include <wx/bitmap.h>
#include <wx/region.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/message.h"

class wxDropTarget;

namespace kavrin {

class ResourceLibrary;

enum BaseStyle : std::uint32_t {
  BASE_CACHE_BACKGROUND = 0x1,  // keep the rendered client area in `cache`
  BASE_ASK_BACKGROUND = 0x2,    // the background owner paints the background first
  BASE_TRACK_HOVER = 0x4,
};

// lParam of the background request (2026): where to paint, in the requester's client
// coordinates.
struct BackgroundRequest {
  wxDC* dc = nullptr;
  int left = 0, top = 0, right = 0, bottom = 0;
};

// A window that paints its own background into a child's buffer on request. Other windows
// answer the numbered message 2026 instead: wParam the requester's window handle, lParam a
// BackgroundRequest*.
class BackgroundOwner {
 public:
  virtual ~BackgroundOwner() = default;
  virtual void PaintChildBackground(wxWindow* child, const BackgroundRequest& request) = 0;
};

class CBaseWnd : public wxWindow, public BackgroundOwner {
 public:
  explicit CBaseWnd(const char* class_name = "BaseWnd");
  ~CBaseWnd() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxRect& rect, long style = 0);

  // Reload images (in the subclasses), then repaint. Named so as not to hide wxWindow::Refresh.
  virtual void RefreshSkin();
  virtual void Draw(wxDC& dc);
  // Answers a background request from `cache`, or renders this window when it keeps none.
  void PaintChildBackground(wxWindow* child, const BackgroundRequest& request) override;
  virtual void OnHover();
  virtual void OnLeave();

  bool Enable(bool enable = true) override;

  // A bitmap resource of `module` (or the default library); an invalid bitmap and a
  // failure line when it cannot be loaded.
  wxBitmap LoadBitmapResource(int id) const;
  // Stacks windows[1..] directly below windows[0..]; 0 (and a failure line) when one of them
  // is missing or they are not siblings.
  static int SetZOrder(wxWindow* const windows[], int count);
  static const std::vector<CBaseWnd*>& Instances();

  // A region (magenta pixels cut away) that limits hit testing of this child window.
  void SetWindowRegion(const wxRegion& region);
  const wxRegion& window_region() const { return region_; }
  bool HitTestPoint(const wxPoint& client) const;

  // Renders background and content into `dc` at the client size (the paint handler's work).
  void Render(wxDC& dc);

  // Dropped paths: folders go to the main view as 10002, files as 10003, in drop order,
  // lParam a const char* path of at most 1023 bytes, valid during the (synchronous) send.
  // The playlist's loading window wraps this by installing its own handler.
  using DropHandler = std::function<void(const std::vector<std::string>& paths)>;
  static void SetDropHandler(DropHandler handler);
  static void SetMainView(wxWindow* view);
  static wxWindow* MainView();
  static void DeliverDroppedPaths(const std::vector<std::string>& paths);
  static void HandleDrop(const std::vector<std::string>& paths);
  // A file drop target that hands its paths to HandleDrop, for windows of other kinds.
  static wxDropTarget* NewDropTarget();
  static void SetDefaultModule(const ResourceLibrary* library);

  std::string class_name;
  wxWindow* message_hook = nullptr;  // gets 1031, lParam the wxEvent* of each key or mouse event
  std::uint32_t style_flags = 0;
  wxBitmap cache;
  wxWindow* notify_window = nullptr;     // the parent when not set
  wxWindow* background_owner = nullptr;  // the parent when not set
  int hovering = 0;
  int pressed = 0;
  const ResourceLibrary* module = nullptr;
  int cache_rebuilds = 0;  // how often `cache` was recreated (size changes)

 protected:
  wxWindow* NotifyTarget() const { return notify_window ? notify_window : GetParent(); }
  wxWindow* BackgroundTarget() const { return background_owner ? background_owner : GetParent(); }
  void RequestBackground(wxDC& dc);
  bool TryBefore(wxEvent& event) override;

  virtual void OnLButtonDown(wxMouseEvent& e);
  virtual void OnLButtonUp(wxMouseEvent& e);
  virtual void OnMouseMove(wxMouseEvent& e);
  virtual void OnCaptureLost();

 private:
  void OnPaint(wxPaintEvent&);
  void OnCharHook(wxKeyEvent& e);
  void DropHoverAwayFromPointer();
  wxRegion region_;
  // Runs while hovering: a menu or dialog that grabs the pointer keeps its leaving from us.
  wxTimer hover_watch_;
};

// Gives a top-level window the shape of a region; false for child windows.
bool ApplyWindowShape(wxWindow* window, const wxRegion& region);

// Whether a key event is one the skinned windows swallow (Enter, Escape).
bool IsSwallowedKey(int key_code);

}  // namespace kavrin
