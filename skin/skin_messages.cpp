/*
 * Gives the target window a registered handle on demand and passes the numbered message through
 * it, either waiting for the result or queuing it.
 */
#include "skin/skin_messages.h"

namespace kavrin {

wxDEFINE_EVENT(EVT_SKIN_HSCROLL, wxCommandEvent);
wxDEFINE_EVENT(EVT_SKIN_HANDLE_DOWN, SkinHandleEvent);
wxDEFINE_EVENT(EVT_SKIN_HANDLE_MOVE, SkinHandleEvent);
wxDEFINE_EVENT(EVT_SKIN_HANDLE_UP, SkinHandleEvent);

LPARAM_ SendSkinMessage(wxWindow* to, std::uint32_t message, WPARAM_ wparam, LPARAM_ lparam) {
  if (!to) return 0;
  return SendWindowMessage(RegisterWindow(to), message, wparam, lparam);
}

void PostSkinMessage(wxWindow* to, std::uint32_t message, WPARAM_ wparam, LPARAM_ lparam) {
  // A null target is silently ignored here too.
  if (to) PostWindowMessage(RegisterWindow(to), message, wparam, lparam);
}

}  // namespace kavrin
