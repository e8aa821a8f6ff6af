/*
 * Samples the top-left corner of a window as the X server holds it: 50 x 50 = 2500 pixel values,
 * row by row.
 */
#include "tests/ui/x_pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/window.h>

namespace kavrin::test {

std::vector<unsigned long> ScreenPixels(wxWindow* w) {
  std::vector<unsigned long> out;
  GdkWindow* gw = gtk_widget_get_window(w->GetHandle());
  if (!gw || !GDK_IS_X11_WINDOW(gw)) return out;
  const unsigned long xid = gdk_x11_window_get_xid(gw);
  Display* d = XOpenDisplay(DisplayString(GDK_DISPLAY_XDISPLAY(gdk_display_get_default())));
  if (!d) return out;
  // XGetImage needs a viewable window with the whole 100 x 100 area inside it and on the screen;
  // otherwise the server answers BadMatch.
  if (XImage* img = XGetImage(d, xid, 0, 0, 100, 100, AllPlanes, ZPixmap)) {
    for (int y = 0; y < 100; y += 2)
      for (int x = 0; x < 100; x += 2) out.push_back(XGetPixel(img, x, y));
    XDestroyImage(img);
  }
  XCloseDisplay(d);
  return out;
}

}  // namespace kavrin::test
