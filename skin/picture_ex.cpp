/*
 * Decodes a GIF into full-canvas frames and plays them from a thread of the control with its own X
 * connection. Load composes the frames, Draw starts the thread, and Stop ends it and drops the
 * frames, so a new Load must come before the next Draw. The frame list has no lock: it changes
 * while no thread runs, and Load, Draw and Stop belong on the thread that paints. The mutex guards
 * the stop flag, and current_ tells OnPaint which frame to repeat.
 */
#include "skin/picture_ex.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/dcbuffer.h>
#include <wx/gifdecod.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <string>

#include "platform/embedded.h"

namespace kavrin {
namespace {

// Pixel value of an RGB colour in a TrueColor visual, from its channel masks.
unsigned long PixelOf(const XVisualInfo& v, unsigned char r, unsigned char g, unsigned char b) {
  // Finds the mask's place and width, then fits the 8-bit value to it: for mask 0xF800 the shift
  // is 11 and the width 5, so 255 becomes 31 and lands as 0xF800.
  auto place = [](unsigned long mask, unsigned char value) -> unsigned long {
    if (!mask) return 0;
    int shift = 0;
    while (!(mask & 1ul)) {
      mask >>= 1;
      ++shift;
    }
    int bits = 0;
    while (mask & 1ul) {
      mask >>= 1;
      ++bits;
    }
    const unsigned long scaled = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8)
                                           : static_cast<unsigned long>(value) >> (8 - bits);
    return scaled << shift;
  };
  return place(v.red_mask, r) | place(v.green_mask, g) | place(v.blue_mask, b);
}

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
// XDestroyImage also frees the image's data, which therefore has to come from malloc or calloc.
struct ImageDestroyer {
  void operator()(XImage* i) const { XDestroyImage(i); }
};

}  // namespace

// The thread uses this object's members, and destroying a std::thread that is still joinable ends
// the program.
CPictureEx::~CPictureEx() { Stop(); }

bool CPictureEx::Create(wxWindow* parent, wxWindowID id, const wxRect& rect) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE))
    return false;
  Bind(wxEVT_PAINT, &CPictureEx::OnPaint, this);
  return true;
}

bool CPictureEx::Load(const char* type, int id) {
  std::string extension = type ? type : "";
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return Load(FindEmbedded(std::to_string(id) + "." + extension));
}

bool CPictureEx::Load(std::span<const unsigned char> bytes) {
  // A running thread reads frames_ without a lock, so it has to end before the list changes.
  Stop();
  if (bytes.empty()) return false;
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  wxGIFDecoder decoder;
  if (decoder.LoadGIF(stream) != wxGIF_OK || decoder.GetFrameCount() == 0) return false;
  const wxSize canvas_size = decoder.GetAnimationSize();
  const wxColour back = GetParent() ? GetParent()->GetBackgroundColour() : *wxLIGHT_GREY;
  wxImage canvas(canvas_size);
  canvas.SetRGB(wxRect(canvas_size), back.Red(), back.Green(), back.Blue());
  for (unsigned i = 0; i < decoder.GetFrameCount(); ++i) {
    wxImage part;
    if (!decoder.ConvertToImage(i, &part)) return false;
    const wxImage before = canvas.Copy();
    // Masked (transparent) pixels of the frame leave the canvas as it was.
    canvas.Paste(part, decoder.GetFramePosition(i).x, decoder.GetFramePosition(i).y);
    Frame f;
    f.image = canvas.Copy();
    const long delay = decoder.GetDelay(i);
    // A frame without a delay of its own gets 100 ms; with 0 the thread would redraw without
    // pause.
    f.delay_ms = delay > 0 ? static_cast<int>(delay) : 100;
    frames_.push_back(std::move(f));
    // Disposal acts after the frame was stored, so it shapes what the next frame is pasted on.
    switch (decoder.GetDisposalMethod(i)) {
      case wxANIM_TOBACKGROUND: {
        const wxRect r(decoder.GetFramePosition(i), decoder.GetFrameSize(i));
        canvas.SetRGB(r.Intersect(wxRect(canvas_size)), back.Red(), back.Green(), back.Blue());
        break;
      }
      case wxANIM_TOPREVIOUS:
        canvas = before;
        break;
      default:
        break;
    }
  }
  current_ = 0;
  Refresh(false);
  return true;
}

bool CPictureEx::Draw() {
  if (frames_.empty()) return false;
  Refresh(false);
  // A single picture needs no thread, and a second call leaves a running one alone.
  if (frames_.size() < 2 || thread_.joinable()) return true;
  // The thread draws into the control's own native X window.
  GtkWidget* widget = GetHandle();
  if (!widget) return false;
  gtk_widget_realize(widget);
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window) || !gdk_window_ensure_native(gdk_window))
    return true;  // drawn once by painting; no animation without an X window
  // The window was just created on GDK's connection, whose requests may still sit in its
  // buffer; the thread's own connection would find no such window and never draw.
  gdk_display_sync(gdk_window_get_display(gdk_window));
  const unsigned long xid = gdk_x11_window_get_xid(gdk_window);
  {
    std::lock_guard lock(mutex_);
    // Stop leaves the flag set; without the reset a new thread would quit before its first frame.
    stop_ = false;
  }
  thread_ = std::thread([this, xid] { Run(xid); });
  return true;
}

void CPictureEx::Stop() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      // Set under the lock, so the change cannot slip between the thread's check and its wait,
      // which would cost the rest of a frame's delay.
      stop_ = true;
    }
    wake_.notify_all();
    // Joined with the lock released, since the thread needs it to leave its wait.
    thread_.join();
  }
  frames_.clear();
}

void CPictureEx::Run(unsigned long xid) {
  const char* name = DisplayString(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()));
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(name));
  if (!display) return;
  Display* d = display.get();
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(d, xid, &attrs)) return;
  XVisualInfo templ;
  templ.visualid = XVisualIDFromVisual(attrs.visual);
  int found = 0;
  XVisualInfo* info = XGetVisualInfo(d, VisualIDMask, &templ, &found);
  if (!info || found < 1) return;
  const XVisualInfo visual = *info;
  XFree(info);
  if (visual.c_class != TrueColor) return;

  // Every frame turned into an image of the window's visual once, up front.
  std::vector<std::unique_ptr<XImage, ImageDestroyer>> images;
  for (const Frame& f : frames_) {
    const int w = f.image.GetWidth(), h = f.image.GetHeight();
    XImage* img = XCreateImage(d, visual.visual, visual.depth, ZPixmap, 0, nullptr, w, h, 32, 0);
    if (!img) return;
    img->data =
        static_cast<char*>(std::calloc(static_cast<std::size_t>(img->bytes_per_line) * h, 1));
    // Handed to its owner before the data check, so that the return frees it.
    images.emplace_back(img);
    if (!img->data) return;
    const unsigned char* rgb = f.image.GetData();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x, rgb += 3)
        XPutPixel(img, x, y, PixelOf(visual, rgb[0], rgb[1], rgb[2]));
  }
  GC gc = XCreateGC(d, xid, 0, nullptr);
  std::size_t index = current_.load(std::memory_order_relaxed) % frames_.size();
  std::unique_lock lock(mutex_);
  while (!stop_) {
    // Drawing runs unlocked, so Stop can set the flag meanwhile; the wait below then ends at once.
    lock.unlock();
    XImage* img = images[index].get();
    XPutImage(d, xid, gc, img, 0, 0, 0, 0, img->width, img->height);
    XFlush(d);
    current_.store(static_cast<int>(index), std::memory_order_relaxed);
    frames_shown_.fetch_add(1, std::memory_order_relaxed);
    const int delay = frames_[index].delay_ms;
    index = (index + 1) % frames_.size();
    lock.lock();
    wake_.wait_for(lock, std::chrono::milliseconds(delay), [this] { return stop_; });
  }
  lock.unlock();
  XFreeGC(d, gc);
  XSync(d, False);
}

wxColour CPictureEx::CornerColour() const {
  if (frames_.empty() || !frames_[0].image.IsOk()) return wxNullColour;
  // The stored frame is already composed, so a transparent corner gives the parent's background
  // colour.
  const wxImage& i = frames_[0].image;
  return wxColour(i.GetRed(0, 0), i.GetGreen(0, 0), i.GetBlue(0, 0));
}

void CPictureEx::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (frames_.empty()) {
    dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : *wxLIGHT_GREY));
    dc.Clear();
    return;
  }
  // Repeats the frame the thread showed last, so a repaint does not jump back to the first.
  const int i = current_.load(std::memory_order_relaxed) % static_cast<int>(frames_.size());
  dc.DrawBitmap(wxBitmap(frames_[i].image), 0, 0);
}

}  // namespace kavrin
