#pragma once
// The video renderer: two CPU video surfaces of the fixed picture size, drawn stretched over
// one window (or an off-screen target) through SDL2's renderer, with overlays on top; without
// fill the picture keeps its shape between black bars.
//
// Threads. The thread that calls Initialize owns the device; only it may call Initialize,
// CreateVideoSurfaces, PresentNext, Redraw, ShowFrame, CaptureDisplay and the destructor
// (other threads get RenderResult::kInvalidCall). UploadPicture, CapturePicture, the overlay
// operations, SetMirror, SetWindowSize, SetSourceRect, SetFillWindow, ResetFrames and the
// device-lost calls are safe from any thread: they only touch CPU data under locks, and whatever
// needs the device is picked up by the next present on the owner thread.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SwsContext;

#include "engine/render/interfaces.h"
#include "engine/render/overlay_store.h"
#include "engine/render/video_surface.h"

namespace kavrin {

// Size of the off-screen target until SetWindowSize says otherwise.
constexpr int kOffscreenWidth = 640;
constexpr int kOffscreenHeight = 360;

class SdlRenderer final : public IRenderable {
 public:
  // `driver`: an SDL render driver name; empty takes KAVRIN_RENDER_DRIVER, else "software".
  explicit SdlRenderer(std::string driver = {});
  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  // IDisplable
  RenderResult Initialize(NativeWindow window, bool windowed) override;
  RenderResult CheckSurfaceFormat(std::uint32_t format) override;
  RenderResult CreateVideoSurfaces(int width, int height, std::uint32_t format) override;
  RenderResult ShowFrame(const std::uint8_t* plane0, const std::uint8_t* plane1,
                         const std::uint8_t* plane2) override;
  RenderResult CaptureDisplay(std::uint8_t* dest, int* width, int* height, int* stride) override;
  RenderResult CapturePicture(std::unique_ptr<std::uint8_t[]>* pixels, int* width, int* height,
                              int* stride) override;
  void SetFillWindow(int flag) override;
  int GetFillWindow() override;

  // IOverlable
  RenderResult AddLineOverlay(std::uint16_t id, int x1, int y1, int x2, int y2, float width,
                              std::uint32_t colour, std::uint8_t alpha) override;
  RenderResult AddRectangleOverlay(std::uint16_t id, int left, int top, int right, int bottom,
                                   float width, std::uint32_t colour, std::uint8_t alpha) override;
  RenderResult AddPolygonOverlay(std::uint16_t id, const int* points, int count, float width,
                                 std::uint32_t colour, std::uint8_t alpha) override;
  RenderResult AddTextOverlay(std::uint16_t id, const std::string& text, int left, int top,
                              int right, int bottom, int font_height, std::uint32_t colour,
                              const std::string& face_name, std::uint8_t alpha) override;
  RenderResult AddBitmapOverlay(std::uint16_t id, int x, int y, int width, int height,
                                const std::uint32_t* pixels, std::uint8_t alpha) override;
  RenderResult RemoveOverlay(std::uint16_t id) override;
  RenderResult ClearOverlays() override;

  // IRenderable
  RenderResult PresentNext() override;
  RenderResult UploadPicture(const std::uint8_t* pixels, const std::uint8_t* plane1,
                             const std::uint8_t* plane2, int mirror) override;
  bool AcceptsPlanar() const override;
  RenderResult UploadPlanar(const PlanarPicture& picture, int mirror) override;
  RenderResult SetMirror(int mirror) override;
  RenderResult Redraw() override;
  void ResetFrames() override;
  void SetSourceRect(const SourceRect& rect) override;
  SourceRect GetSourceRect() const override;
  PaneArea PictureArea() const override {
    return {video_rect_.x, video_rect_.y, video_rect_.w, video_rect_.h};
  }
  int SurfaceWidth() const override { return surface_width_.load(std::memory_order_relaxed); }
  int SurfaceHeight() const override { return surface_height_.load(std::memory_order_relaxed); }
  void SetWindowSize(int width, int height) override;
  int IsDeviceLost() const override { return device_lost_.load(std::memory_order_relaxed); }
  void ForceDeviceLost() override { device_lost_.store(1, std::memory_order_relaxed); }

  // Test hooks, process-wide: after `skip` more successful Initialize calls, the next `count`
  // fail with RenderResult::kFail; and surfaces of `format` (0: none) are refused as the device
  // would refuse a format it cannot create.
  static void TestFailInitializations(int skip, int count);
  static void TestRefuseSurfaceFormat(std::uint32_t format);

  // For tests and benchmarks.
  const std::string& DriverName() const { return driver_name_; }
  int WindowTextureCreations() const { return window_texture_creations_; }
  std::uint64_t PresentCount() const { return presents_.load(std::memory_order_relaxed); }
  const OverlayStore& Overlays() const { return overlays_; }

 private:
  bool OnOwnerThread() const { return std::this_thread::get_id() == owner_; }
  RenderResult CheckDeviceCall() const;
  RenderResult CreateOffscreen();
  RenderResult CreateOnWindow(NativeWindow window);
  RenderResult CreateWindowTexture(int width, int height);
  RenderResult SyncClientSize();
  RenderResult UpdateVideoTexture(int index, std::uint64_t* version);
  RenderResult WindowStep(int index, bool remember);
  bool ScalesOnCpu() const;
  RenderResult ScaleIntoWindowTexture(int index, const SDL_Rect& source, std::uint64_t* version);
  RenderResult DrawScene(bool with_picture);
  RenderResult Present(int index, bool remember);
  SDL_Rect VideoRect(const SourceRect& source, int picture_w, int picture_h) const;
  void ReleaseDevice();
  static int SDLCALL WatchResets(void* self, SDL_Event* event);

  // Frame bookkeeping, shared by decode threads, the engine thread and the view.
  mutable std::mutex lock_;
  int shown_slot_ = -1;
  int last_upload_ = -1;
  int last_present_ = -1;
  SourceRect source_rect_;
  std::atomic<int> drawing_{0};

  VideoSurface video_surfaces_[2];
  std::atomic<std::uint32_t> surface_format_{0};
  std::atomic<int> surface_width_{0};
  std::atomic<int> surface_height_{0};
  std::atomic<int> fill_window_{1};
  std::atomic<int> device_lost_{0};
  std::atomic<std::uint64_t> requested_size_{0};  // (width << 32) | height, 0 = none
  OverlayStore overlays_;

  // Owner thread only from here on.
  std::string driver_;
  std::string driver_name_;
  std::thread::id owner_;
  NativeWindow window_ = 0;
  bool video_subsystem_ = false;
  bool watching_ = false;
  SDL_Window* sdl_window_ = nullptr;
  SDL_Surface* offscreen_surface_ = nullptr;  // what the off-screen renderer is bound to
  SDL_Renderer* device_ = nullptr;
  SDL_Texture* offscreen_target_ = nullptr;  // the "window" when there is none
  SDL_Texture* window_texture_ = nullptr;    // client-sized picture, remade on resize
  SDL_Texture* video_texture_ = nullptr;     // surface-sized, in the surface format
  int client_width_ = 0, client_height_ = 0;
  std::uint64_t texture_version_ = 0;  // picture the video texture holds
  struct WindowContent {
    bool valid = false;
    std::uint64_t version = 0;
    SourceRect source;
    int fill = 1;
  } window_content_;                 // picture the window texture holds
  SDL_Rect video_rect_{0, 0, 0, 0};  // where the picture sits in the window
  int window_texture_creations_ = 0;
  // The software driver's path for packed YUV: one scaled conversion straight to the
  // window texture's size instead of a full-size conversion followed by a stretch.
  std::atomic<bool> software_driver_{false};
  SwsContext* scaler_ = nullptr;
  struct ScalerKey {
    int src_w = 0, src_h = 0, format = 0, dst_w = 0, dst_h = 0, surface_w = 0, surface_h = 0;
  } scaler_key_;
  std::vector<std::uint8_t> scaled_;
  std::vector<std::uint8_t> shrunk_;  // the picture at the window's size, still planar
  ShrinkScratch shrink_scratch_;
  std::atomic<std::uint64_t> presents_{0};
};

}  // namespace kavrin
