#pragma once
// A real X11 window with a child window in it (the shape of a video pane inside the main
// window), and screenshots of the screen, for tests and benchmarks under Xvfb.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

namespace kavrin::test {

class X11TestWindow {
 public:
  // Child window of w × h at (x, y) inside a top-level window of (w + 2x) × (h + 2y).
  X11TestWindow(int x, int y, int w, int h) : x_(x), y_(y) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    const int screen = DefaultScreen(display_);
    top_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, w + 2 * x, h + 2 * y,
                               0, 0, WhitePixel(display_, screen));
    child_ = XCreateSimpleWindow(display_, top_, x, y, w, h, 0, 0, BlackPixel(display_, screen));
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

  // What the screen shows over the child window, read from the root window, as 0xRRGGBB.
  std::vector<std::uint32_t> Screenshot(int* w, int* h) {
    XSync(display_, False);
    XWindowAttributes attrs;
    XGetWindowAttributes(display_, child_, &attrs);
    int root_x = 0, root_y = 0;
    Window unused;
    XTranslateCoordinates(display_, child_, DefaultRootWindow(display_), 0, 0, &root_x, &root_y,
                          &unused);
    *w = attrs.width;
    *h = attrs.height;
    std::vector<std::uint32_t> out;
    XImage* img = XGetImage(display_, DefaultRootWindow(display_), root_x, root_y, attrs.width,
                            attrs.height, AllPlanes, ZPixmap);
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
