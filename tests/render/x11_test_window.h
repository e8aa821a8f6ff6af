#pragma once
// A real X11 window with a child window in it (the shape of a video pane inside the main
// window), and screenshots of what the child shows, for tests and benchmarks under Xvfb.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace kavrin::test {

// An X server without -noreset (xvfb-run's default) resets when its last client leaves, and
// refuses connections for a moment meanwhile; so connections are retried, and one is held
// for the whole process so that the server does not reset between windows.
inline Display* OpenDisplayRetrying() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (Display* d = XOpenDisplay(nullptr)) return d;
    usleep(20000);
  }
  return nullptr;
}

inline bool HoldDisplay() {
  static Display* keeper = OpenDisplayRetrying();
  return keeper != nullptr;
}

class X11TestWindow {
 public:
  // Child window of w × h at (x, y) inside a top-level window of (w + 2x) × (h + 2y).
  X11TestWindow(int x, int y, int w, int h) : x_(x), y_(y) {
    if (!HoldDisplay()) return;
    display_ = OpenDisplayRetrying();
    if (display_ == nullptr) return;
    const int screen = DefaultScreen(display_);
    top_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, w + 2 * x, h + 2 * y,
                               0, 0, WhitePixel(display_, screen));
    child_ = XCreateSimpleWindow(display_, top_, x, y, w, h, 0, 0, BlackPixel(display_, screen));
    // Tests run in parallel on one screen; kept off screen by the server, the window's content
    // stays its own even when another test's window lies over it.
    int event_base = 0, error_base = 0;
    if (XCompositeQueryExtension(display_, &event_base, &error_base)) {
      XCompositeRedirectWindow(display_, top_, CompositeRedirectAutomatic);
    }
    XMapWindow(display_, child_);
    XMapWindow(display_, top_);
    XSync(display_, False);
    WaitMapped();
  }
  ~X11TestWindow() {
    if (display_ == nullptr) return;
    XDestroyWindow(display_, top_);
    XCloseDisplay(display_);
  }
  X11TestWindow(const X11TestWindow&) = delete;
  X11TestWindow& operator=(const X11TestWindow&) = delete;

  bool ok() const { return display_ != nullptr; }
  Window child() const { return child_; }
  Display* display() const { return display_; }

  void ResizeChild(int w, int h) {
    XResizeWindow(display_, top_, w + 2 * x_, h + 2 * y_);
    XResizeWindow(display_, child_, w, h);
    XSync(display_, False);
  }

  // What the child window shows, as 0xRRGGBB.
  std::vector<std::uint32_t> Screenshot(int* w, int* h) {
    XSync(display_, False);
    XWindowAttributes attrs;
    XGetWindowAttributes(display_, child_, &attrs);
    *w = attrs.width;
    *h = attrs.height;
    std::vector<std::uint32_t> out;
    XImage* img = XGetImage(display_, child_, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
    if (img == nullptr) return out;
    out.resize(std::size_t(attrs.width) * attrs.height);
    for (int y = 0; y < attrs.height; ++y)
      for (int x = 0; x < attrs.width; ++x)
        out[std::size_t(y) * attrs.width + x] = std::uint32_t(XGetPixel(img, x, y)) & 0xFFFFFFu;
    XDestroyImage(img);
    return out;
  }

 private:
  void WaitMapped() {
    for (int i = 0; i < 200; ++i) {
      XWindowAttributes attrs;
      XGetWindowAttributes(display_, child_, &attrs);
      if (attrs.map_state == IsViewable) return;
      XSync(display_, False);
    }
  }

  Display* display_ = nullptr;
  Window top_ = 0, child_ = 0;
  int x_, y_;
};

}  // namespace kavrin::test
