#pragma once
// Shared pieces of the engine tests: a recording renderer, an engine started without a
// display, and a reader that takes pictures off a player's queue.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "engine/player.h"
#include "engine/render/interfaces.h"
#include "engine/video_state.h"
#include "tests/engine/test_media.h"

namespace kavrin::test {

// Records what the engine asks of a renderer.
class RecordingRenderer : public IRenderable {
 public:
  struct Upload {
    int first_byte;
    int mirror;
  };
  RenderResult Initialize(NativeWindow window, bool) override {
    window_ = window;
    return fail_initialize ? RenderResult::kFail : RenderResult::kOk;
  }
  RenderResult CheckSurfaceFormat(std::uint32_t) override { return RenderResult::kOk; }
  RenderResult CreateVideoSurfaces(int w, int h, std::uint32_t format) override;
  RenderResult ShowFrame(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*) override {
    return RenderResult::kOk;
  }
  RenderResult CaptureDisplay(std::uint8_t*, int*, int*, int*) override {
    return RenderResult::kOk;
  }
  RenderResult CapturePicture(std::unique_ptr<std::uint8_t[]>* pixels, int* w, int* h,
                              int* stride) override;
  void SetFillWindow(int flag) override { fill_ = flag; }
  int GetFillWindow() override { return fill_; }
  RenderResult AddLineOverlay(std::uint16_t, int, int, int, int, float, std::uint32_t,
                              std::uint8_t) override {
    return RenderResult::kOk;
  }
  RenderResult AddRectangleOverlay(std::uint16_t id, int l, int t, int r, int b, float,
                                   std::uint32_t, std::uint8_t) override;
  RenderResult AddPolygonOverlay(std::uint16_t, const int*, int, float, std::uint32_t,
                                 std::uint8_t) override {
    return RenderResult::kOk;
  }
  RenderResult AddTextOverlay(std::uint16_t, const std::string&, int, int, int, int, int,
                              std::uint32_t, const std::string&, std::uint8_t) override {
    return RenderResult::kOk;
  }
  RenderResult AddBitmapOverlay(std::uint16_t, int, int, int, int, const std::uint32_t*,
                                std::uint8_t) override {
    return RenderResult::kOk;
  }
  RenderResult RemoveOverlay(std::uint16_t id) override;
  RenderResult ClearOverlays() override { return RenderResult::kOk; }
  RenderResult PresentNext() override;
  RenderResult UploadPicture(const std::uint8_t* pixels, const std::uint8_t*, const std::uint8_t*,
                             int mirror) override;
  RenderResult SetMirror(int mirror) override;
  RenderResult Redraw() override;
  void ResetFrames() override { resets++; }
  void SetSourceRect(const SourceRect& r) override;
  SourceRect GetSourceRect() const override;
  int SurfaceWidth() const override { return width_; }
  int SurfaceHeight() const override { return height_; }
  void SetWindowSize(int, int) override {}
  int IsDeviceLost() const override { return device_lost.load(); }
  void ForceDeviceLost() override { device_lost.store(1); }

  std::vector<Upload> uploads() const;
  std::vector<std::string> calls() const;

  std::atomic<int> presents{0}, redraws{0}, resets{0}, upload_count{0};
  std::atomic<int> device_lost{0};
  std::atomic<int> in_call{0}, overlapped{0};  // calls that ran concurrently
  bool fail_initialize = false;
  bool fail_surfaces = false;
  bool fail_yuy2 = false;  // YUY2 surfaces cannot be made
  std::uint32_t surface_format = 0;

 private:
  struct CallGuard;
  mutable std::mutex mutex_;
  std::vector<Upload> uploads_;
  std::vector<std::string> calls_;
  NativeWindow window_ = 0;
  int fill_ = 0, width_ = 0, height_ = 0;
  SourceRect rect_;
};

struct Picture {
  double pts;
  double duration;
};

// Takes pictures off the queue the way the display step would. With `paced`, a picture
// is taken only once the wall clock since the first one reaches its time stamp.
std::vector<Picture> DrainPictures(VideoState* is, int max_pictures, double timeout_s,
                                   bool paced = false);

// Waits until `pred` holds or `timeout_s` passes; returns the last value of `pred`.
template <typename Pred>
bool WaitFor(Pred pred, double timeout_s) {
  const double end = engine_now_s() + timeout_s;
  while (!pred()) {
    if (engine_now_s() > end) return pred();
    SDL_Delay(2);
  }
  return true;
}

// Engine started once per test program, without a display; display steps off so tests
// read the picture queues themselves.
class EngineTest : public ::testing::Test {
 public:
  // Writes a fixture once per name and returns its path.
  static std::string Media(const std::string& name, const MediaSpec& spec);

 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;
  RecordingRenderer* primary[2] = {nullptr, nullptr};
  RecordingRenderer* secondary[2] = {nullptr, nullptr};
};

// Switches SDL's audio driver (dummy, disk) by restarting the audio subsystem.
void UseAudioDriver(const char* driver, const std::string& disk_file = {});

std::vector<std::int16_t> ReadSamples(const std::string& path);

}  // namespace kavrin::test
