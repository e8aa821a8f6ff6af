#pragma once
// Numbered messages between the skinned windows and the windows that own them (background
// requests 2026, the message hook 1031, dropped paths 10002/10003, docking closed 1029), and
// the notification events of the skinned controls.
#include <wx/event.h>
#include <wx/window.h>

#include "platform/message.h"

namespace kavrin {

// A numbered message delivered to a wx window; a handler sets `result` and does not skip.
class SkinMessageEvent : public wxEvent {
 public:
  SkinMessageEvent(std::uint32_t message = 0, WPARAM_ wparam = 0, LPARAM_ lparam = 0);
  wxEvent* Clone() const override { return new SkinMessageEvent(*this); }
  std::uint32_t message;
  WPARAM_ wparam;
  LPARAM_ lparam;
  LPARAM_ result = 0;
  bool handled = false;
};
wxDECLARE_EVENT(EVT_SKIN_MESSAGE, SkinMessageEvent);

// Synchronous (UI thread); 0 when `to` is null or nobody handled it.
LPARAM_ SendSkinMessage(wxWindow* to, std::uint32_t message, WPARAM_ wparam, LPARAM_ lparam,
                        bool* handled = nullptr);
// Queued; the window must still exist when it is delivered (UI thread only).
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
