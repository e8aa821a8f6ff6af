#pragma once
// Animated picture control: plays a GIF of the program's resources. The frames are drawn by a
// thread of the control straight into the control's own X window over a display connection
// of its own, so the animation goes on while the UI thread is busy with long work.
#include <wx/image.h>
#include <wx/window.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace kavrin {

class CPictureEx : public wxWindow {
 public:
  CPictureEx() = default;
  ~CPictureEx() override;
  bool Create(wxWindow* parent, wxWindowID id, const wxRect& rect);

  // A resource of the program by type and id ("GIF", 327 is "327.gif"); false when it is
  // missing or not a picture.
  bool Load(const char* type, int id);
  bool Load(std::span<const unsigned char> bytes);
  // Draws the picture; more than one frame starts the animation thread.
  bool Draw();
  // Signals the thread, waits for it to end and releases the frames.
  void Stop();

  // The first frame's top-left pixel: the picture's own background.
  wxColour CornerColour() const;
  int frame_count() const { return static_cast<int>(frames_.size()); }
  bool animating() const { return thread_.joinable(); }
  // Frames the thread has put on the screen so far.
  std::uint64_t frames_shown() const { return frames_shown_.load(std::memory_order_relaxed); }
  int current_frame() const { return current_.load(std::memory_order_relaxed); }

 private:
  struct Frame {
    wxImage image;  // whole canvas, composed over the control's background colour
    int delay_ms = 100;
  };
  void OnPaint(wxPaintEvent&);
  void Run(unsigned long xid);

  std::vector<Frame> frames_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::atomic<int> current_{0};
  std::atomic<std::uint64_t> frames_shown_{0};
};

}  // namespace kavrin
