#pragma once
// The wx side of the numbered window messages: windows get integer handles, and messages
// posted to a handle arrive as EVT_WINDOW_MESSAGE events on that window. A posted message is
// looked up again on the UI thread when it is delivered, so one whose window has gone since
// is dropped.
#include <wx/event.h>
#include <wx/window.h>

#include "platform/message.h"

namespace kavrin {

class WindowMessageEvent : public wxEvent {
 public:
  WindowMessageEvent(std::uint32_t message = 0, WPARAM_ wparam = 0, LPARAM_ lparam = 0);
  wxEvent* Clone() const override { return new WindowMessageEvent(*this); }

  std::uint32_t message() const { return message_; }
  WPARAM_ wparam() const { return wparam_; }
  LPARAM_ lparam() const { return lparam_; }
  // What SendWindowMessage returns; handlers set it.
  void SetResult(LPARAM_ result) { result_ = result; }
  LPARAM_ result() const { return result_; }

 private:
  std::uint32_t message_;
  WPARAM_ wparam_;
  LPARAM_ lparam_;
  LPARAM_ result_ = 0;
};

wxDECLARE_EVENT(EVT_WINDOW_MESSAGE, WindowMessageEvent);

// UI thread. Gives `window` a handle (the same one when it has one already). The handle dies
// with the window or with UnregisterWindow, whichever comes first; handles are never reused.
WindowHandle RegisterWindow(wxWindow* window);
void UnregisterWindow(WindowHandle handle);
// UI thread; null / 0 when there is none.
wxWindow* WindowFromHandle(WindowHandle handle);
WindowHandle HandleOfWindow(const wxWindow* window);

}  // namespace kavrin
