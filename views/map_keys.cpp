/*
 * Maps key events to actions without state. The frame filter reuses the key-down filter and adds
 * its own rule for key-ups.
 */
#include "views/map_keys.h"

namespace kavrin {

MapKeyAction FilterMapKeyDown(int virtual_key, bool alt) {
  // Alt matters for F4 alone: Alt+Space is still consumed, and a bare F4 passes.
  if (alt && virtual_key == VK_F4_) return MapKeyAction::kCloseMainWindow;
  switch (virtual_key) {
    case VK_ESCAPE_:
    case VK_RETURN_:
    case VK_SPACE_:
    case VK_CANCEL_:
      return MapKeyAction::kConsume;
    default:
      return MapKeyAction::kPass;
  }
}

MapFrameKeyAction FilterMapFrameKey(bool key_up, int virtual_key, bool alt) {
  // Reacting to the release gives one toggle per press, even while a held key repeats its
  // key-downs.
  if (key_up)
    return virtual_key == VK_SPACE_ ? MapFrameKeyAction::kTogglePlay : MapFrameKeyAction::kPass;
  switch (FilterMapKeyDown(virtual_key, alt)) {
    case MapKeyAction::kCloseMainWindow:
      return MapFrameKeyAction::kCloseMainWindow;
    case MapKeyAction::kConsume:
      return MapFrameKeyAction::kConsume;
    case MapKeyAction::kPass:
      break;
  }
  return MapFrameKeyAction::kPass;
}

}  // namespace kavrin
