/*
 * Folds the main and keypad forms of a key into one number, so the key filters compare plain
 * integers.
 */
#include "views/gdk_keys.h"

#include "views/map_keys.h"

namespace kavrin {

int VirtualKeyOf(const GdkEventKey* e) {
  switch (e->keyval) {
    case GDK_KEY_Escape:
      return VK_ESCAPE_;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      return VK_RETURN_;
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      return VK_SPACE_;
    case GDK_KEY_F4:
      return VK_F4_;
    case GDK_KEY_Cancel:
    case GDK_KEY_Break:
      return VK_CANCEL_;
    case GDK_KEY_Pause:
      // Ctrl+Pause counts as Cancel; Pause alone gives 0, like an unlisted key.
      return (e->state & GDK_CONTROL_MASK) ? VK_CANCEL_ : 0;
    default:
      return 0;
  }
}

bool AltHeld(const GdkEventKey* e) { return (e->state & GDK_MOD1_MASK) != 0; }

}  // namespace kavrin
