// The X screen saver for the end-to-end scripts.
//   x_screensaver_probe            prints the state and idle time: "off 1234", "on 0" or
//                                  "disabled 50" (while a client suspends the saver)
//   x_screensaver_probe hold SECS  sets the timeout and keeps it: the server forgets its
//                                  settings when its last client leaves
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 2;
  int event_base = 0, error_base = 0;
  if (!XScreenSaverQueryExtension(display, &event_base, &error_base)) return 3;
  if (argc == 3 && std::strcmp(argv[1], "hold") == 0) {
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(display, &timeout, &interval, &blanking, &exposures);
    XSetScreenSaver(display, std::atoi(argv[2]), 0, blanking, exposures);
    XSync(display, False);
    for (;;) pause();
  }
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  XScreenSaverQueryInfo(display, DefaultRootWindow(display), info);
  const char* state = info->state == ScreenSaverOn    ? "on"
                      : info->state == ScreenSaverOff ? "off"
                                                      : "disabled";
  std::printf("%s %lu\n", state, info->idle);
  XFree(info);
  XCloseDisplay(display);
  return 0;
}
