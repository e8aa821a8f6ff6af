#include <wx/app.h>
#include <wx/thread.h>

#include <mutex>
#include <unordered_map>

#include "platform/log.h"
#include "platform/message_wx.h"

wxDEFINE_EVENT(kavrin::EVT_WINDOW_MESSAGE, kavrin::WindowMessageEvent);

namespace kavrin {

WindowMessageEvent::WindowMessageEvent(std::uint32_t message, WPARAM_ wparam, LPARAM_ lparam)
    : wxEvent(0, EVT_WINDOW_MESSAGE), message_(message), wparam_(wparam), lparam_(lparam) {}

namespace {

struct Registry {
  std::mutex mutex;  // posts look handles up from any thread
  std::unordered_map<WindowHandle, wxWindow*> windows;
  WindowHandle next = 1;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // outlives every static destructor
  return *registry;
}

// Posted messages travel through one long-lived handler rather than the target window's own
// queue: the target may be destroyed while a message for it waits.
wxEvtHandler& Dispatcher() {
  static wxEvtHandler* dispatcher = new wxEvtHandler;
  return *dispatcher;
}

LPARAM_ Deliver(WindowHandle handle, std::uint32_t message, WPARAM_ wparam, LPARAM_ lparam) {
  wxWindow* window = WindowFromHandle(handle);
  if (!window) return 0;
  WindowMessageEvent event(message, wparam, lparam);
  event.SetEventObject(window);
  window->GetEventHandler()->SafelyProcessEvent(event);
  return event.result();
}

}  // namespace

WindowHandle RegisterWindow(wxWindow* window) {
  if (!window) return 0;
  if (WindowHandle existing = HandleOfWindow(window)) return existing;
  Registry& r = TheRegistry();
  WindowHandle handle;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    handle = r.next++;
    if (r.next <= 0) r.next = 1;
    r.windows[handle] = window;
  }
  window->Bind(wxEVT_DESTROY, [window, handle](wxWindowDestroyEvent& event) {
    if (event.GetEventObject() == window) UnregisterWindow(handle);
    event.Skip();
  });
  return handle;
}

void UnregisterWindow(WindowHandle handle) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.windows.erase(handle);
}

wxWindow* WindowFromHandle(WindowHandle handle) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.windows.find(handle);
  return it == r.windows.end() ? nullptr : it->second;
}

WindowHandle HandleOfWindow(const wxWindow* window) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (const auto& [handle, w] : r.windows)
    if (w == window) return handle;
  return 0;
}

bool PostWindowMessage(WindowHandle window, std::uint32_t message, WPARAM_ wparam, LPARAM_ lparam) {
  Registry& r = TheRegistry();
  // Queued while the registry is locked: a registered window implies a live application.
  std::lock_guard<std::mutex> lock(r.mutex);
  if (!r.windows.count(window) || !wxTheApp) return false;
  Dispatcher().CallAfter(
      [window, message, wparam, lparam] { Deliver(window, message, wparam, lparam); });
  return true;
}

LPARAM_ SendWindowMessage(WindowHandle window, std::uint32_t message, WPARAM_ wparam,
                          LPARAM_ lparam) {
  // Windows live on the UI thread; other threads post.
  if (!wxIsMainThread()) {
    LogDebug("SendWindowMessage off the UI thread ignored\n");
    return 0;
  }
  return Deliver(window, message, wparam, lparam);
}

}  // namespace kavrin
