/*
 * Goes from the wx window through its GTK widget to the GdkWindow, giving 0 when any of them is
 * null.
 */
#include "x_window_id.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/window.h>

namespace kavrin::test {

unsigned long XWindowIdOf(wxWindow* top_level) {
  GtkWidget* widget = top_level ? top_level->GetHandle() : nullptr;
  GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
  return window ? gdk_x11_window_get_xid(window) : 0;
}

}  // namespace kavrin::test
