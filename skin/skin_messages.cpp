#include "skin/skin_messages.h"

namespace kavrin {

wxDEFINE_EVENT(EVT_SKIN_MESSAGE, SkinMessageEvent);
wxDEFINE_EVENT(EVT_SKIN_HSCROLL, wxCommandEvent);
wxDEFINE_EVENT(EVT_SKIN_HANDLE_DOWN, SkinHandleEvent);
wxDEFINE_EVENT(EVT_SKIN_HANDLE_MOVE, SkinHandleEvent);
wxDEFINE_EVENT(EVT_SKIN_HANDLE_UP, SkinHandleEvent);

SkinMessageEvent::SkinMessageEvent(std::uint32_t message, WPARAM_ wparam, LPARAM_ lparam)
    : wxEvent(0, EVT_SKIN_MESSAGE), message(message), wparam(wparam), lparam(lparam) {}

LPARAM_ SendSkinMessage(wxWindow* to, std::uint32_t message, WPARAM_ wparam, LPARAM_ lparam,
                        bool* handled) {
  if (handled) *handled = false;
  if (!to) return 0;
  SkinMessageEvent ev(message, wparam, lparam);
  ev.SetEventObject(to);
  const bool processed = to->GetEventHandler()->ProcessEvent(ev);
  if (handled) *handled = processed || ev.handled;
  return ev.result;
}

void PostSkinMessage(wxWindow* to, std::uint32_t message, WPARAM_ wparam, LPARAM_ lparam) {
  if (!to) return;
  auto* ev = new SkinMessageEvent(message, wparam, lparam);
  ev->SetEventObject(to);
  to->GetEventHandler()->QueueEvent(ev);
}

}  // namespace kavrin
