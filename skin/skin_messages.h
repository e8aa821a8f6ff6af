#pragma once
// Numbered messages between the skinned windows and the windows that own them (background
// requests 2026, the message hook 1031, dropped paths 10002/10003, docking closed 1029), and
// the notification events of the skinned controls.
#include <wx/event.h>
#include <wx/window.h>

#include "platform/message_wx.h"

namespace kavrin {

// Numbered messages to a wx window through the platform's window messages; the window is
// given a handle when it has none. Receivers bind EVT_WINDOW_MESSAGE (platform/message_wx.h).
// Synchronous, UI thread; 0 when `to` is null or the handler set no result.
LPARAM_ SendSkinMessage(wxWindow* to, std::uint32_t message, WPARAM_ wparam, LPARAM_ lparam);
// Queued; dropped when the window has gone by then.
void PostSkinMessage(wxWindow* to, std::uint32_t message, WPARAM_ wparam, LPARAM_ lparam);

// Horizontal scroll of a skinned slider: GetInt() = (position << 16) | code, the event
// object is the slider.
wxDECLARE_EVENT(EVT_SKIN_HSCROLL, wxCommandEvent);
constexpr int SB_THUMBTRACK = 5;
constexpr int SB_ENDSCROLL = 8;

// Mouse messages a move/resize handle forwards to its notify window.
class SkinHandleEvent : public wxCommandEvent {
 public:
  SkinHandleEvent(wxEventType type = wxEVT_NULL, int hit_code = 0,
                  wxPoint screen_pos = wxDefaultPosition)
      : wxCommandEvent(type), hit_code(hit_code), screen_pos(screen_pos) {}
  wxEvent* Clone() const override { return new SkinHandleEvent(*this); }
  int hit_code;
  wxPoint screen_pos;
};
wxDECLARE_EVENT(EVT_SKIN_HANDLE_DOWN, SkinHandleEvent);
wxDECLARE_EVENT(EVT_SKIN_HANDLE_MOVE, SkinHandleEvent);
wxDECLARE_EVENT(EVT_SKIN_HANDLE_UP, SkinHandleEvent);

}  // namespace kavrin
