/*
 * Shows video pictures with overlays on top through one SDL renderer, bound either to a foreign
 * window or to an off-screen target. Uploads alternate between two CPU surfaces; a present takes
 * the newest one, brings the client size up to date, puts the picture into a window-sized texture,
 * and then draws that texture and the overlays and presents them. A redraw goes the same way with
 * the slot last presented, and reuses the window texture if nothing about the picture has changed.
 * Device work belongs to the thread that called Initialize. Slot numbers and the source rectangle
 * are shared under lock_, while sizes, flags and the format pass between threads as atomics.
 */
#include "engine/render/sdl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>

extern "C" {
#include <libswscale/swscale.h>
}

#include "platform/log.h"

namespace kavrin {

// Prints the code as eight hex digits. With "0x" and the terminator that takes 11 bytes, which
// fits the 16-byte buffer.
std::ostream& operator<<(std::ostream& out, RenderResult r) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", TraceCode(r));
  return out << text;
}

namespace {

// Used when no driver is named, and again as the fallback when the named one is missing or fails
// to start.
constexpr const char* kDefaultDriver = "software";

// The constructor's choice wins over the environment, and the environment over the default. An
// environment variable that is set but empty counts as not set.
std::string ChooseDriver(const std::string& requested) {
  if (!requested.empty()) return requested;
  const char* env = std::getenv("KAVRIN_RENDER_DRIVER");
  if (env != nullptr && *env != '\0') return env;
  return kDefaultDriver;
}

// Gives the driver's position in SDL's list, which is the index SDL_CreateRenderer expects. The -1
// for an unknown name is also a valid argument there: SDL then picks the first driver that works.
int DriverIndex(const std::string& name) {
  const int n = SDL_GetNumRenderDrivers();
  for (int i = 0; i < n; ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && name == info.name) return i;
  }
  return -1;
}

// A prefix test, so "opengles" and "opengles2" match as well as "opengl".
bool UsesOpenGl(const std::string& name) { return name.rfind("opengl", 0) == 0; }

// Both sides travel in one 64-bit value so that a single atomic load can't pair the width of one
// request with the height of another. 1920 x 1080 becomes 0x0000078000000438. The inner casts keep
// the sign bits of a negative height out of the width half.
std::uint64_t PackSize(int w, int h) {
  return (std::uint64_t(std::uint32_t(w)) << 32) | std::uint32_t(h);
}

// Clears the caller's pointer as well, so ReleaseDevice can run again after a failed Initialize
// without destroying a texture twice.
void DestroyTexture(SDL_Texture** t) {
  if (*t != nullptr) SDL_DestroyTexture(*t);
  *t = nullptr;
}

bool SameRect(const SourceRect& a, const SourceRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// SDL learns the size of a foreign window only from SDL_SetWindowSize, and the software
// renderer notices the new window surface only through the size-changed window event. An
// engine that ignores window events would leave that renderer drawing into the freed old
// surface, so the event is let through for this one call.
void SetWindowSizeWithEvents(SDL_Window* window, int width, int height) {
  const Uint8 state = SDL_EventState(SDL_WINDOWEVENT, SDL_QUERY);
  if (state != SDL_ENABLE) SDL_EventState(SDL_WINDOWEVENT, SDL_ENABLE);
  SDL_SetWindowSize(window, width, height);
  if (state != SDL_ENABLE) SDL_EventState(SDL_WINDOWEVENT, state);
}

// Guards the two counters below, which have to change together; the refused format is a separate
// atomic.
std::mutex g_hook_lock;
// The skip count is used up before the fail count. With skip 1 and fail 2, the first Initialize
// goes ahead, the next two fail, and later ones go ahead again.
int g_init_skip = 0, g_init_fail = 0;
// The initial 0 matches nothing but a request for format 0.
std::atomic<std::uint32_t> g_refused_format{0};

// True when the test hook says this Initialize is to fail.
bool InitializationFails() {
  std::lock_guard<std::mutex> hold(g_hook_lock);
  if (g_init_skip > 0) {
    --g_init_skip;
    return false;
  }
  if (g_init_fail > 0) {
    --g_init_fail;
    return true;
  }
  return false;
}

}  // namespace

// The counters are shared by all renderers in the process. A call replaces what was left of an
// earlier setting, and negative numbers count as 0.
void SdlRenderer::TestFailInitializations(int skip, int count) {
  std::lock_guard<std::mutex> hold(g_hook_lock);
  g_init_skip = std::max(0, skip);
  g_init_fail = std::max(0, count);
}

// Takes effect in both CheckSurfaceFormat and CreateVideoSurfaces; surfaces that already exist are
// not touched.
void SdlRenderer::TestRefuseSurfaceFormat(std::uint32_t format) {
  g_refused_format.store(format, std::memory_order_relaxed);
}

// The name is just kept here. ChooseDriver reads it when a device is created on a window; an
// off-screen device is a software renderer whatever the name says.
SdlRenderer::SdlRenderer(std::string driver) : driver_(std::move(driver)) {}

// Clear moves overlays that own textures to the retired list, and PurgeRetired deletes them while
// the device still exists. The purge inside ReleaseDevice would not reach overlays that are still
// stored. Since textures are freed here, this belongs on the owner thread.
SdlRenderer::~SdlRenderer() {
  overlays_.Clear();
  overlays_.PurgeRetired();
  ReleaseDevice();
}

// Undoes Initialize from any point it reached: each step checks whether its object exists and then
// resets it, so a half-finished setup and a second call both work. The order matters: textures go
// before the renderer, the renderer before the window or surface it draws to, and the video
// subsystem last.
void SdlRenderer::ReleaseDevice() {
  // The watch carries a pointer to this object, so it has to be gone before the object is.
  if (watching_) SDL_DelEventWatch(&SdlRenderer::WatchResets, this);
  watching_ = false;
  // Overlay textures belong to the device and must go before it; live overlays only have
  // textures once drawn, and the destructor clears them first.
  overlays_.PurgeRetired();
  DestroyTexture(&video_texture_);
  DestroyTexture(&window_texture_);
  DestroyTexture(&offscreen_target_);
  sws_freeContext(scaler_);
  scaler_ = nullptr;
  scaler_key_ = ScalerKey{};
  if (device_ != nullptr) SDL_DestroyRenderer(device_);
  device_ = nullptr;
  if (sdl_window_ != nullptr) SDL_DestroyWindow(sdl_window_);  // leaves the foreign X window
  sdl_window_ = nullptr;
  if (offscreen_surface_ != nullptr) SDL_FreeSurface(offscreen_surface_);
  offscreen_surface_ = nullptr;
  // SDL counts subsystem starts, so the quit is made only if this renderer's own start succeeded.
  if (video_subsystem_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_subsystem_ = false;
}

// SDL runs event watches on whichever thread adds the event, so this does no more than set an
// atomic flag. Later device calls report the loss through CheckDeviceCall, and the flag stays set
// until an Initialize succeeds in creating a device. SDL ignores the return value of a watch.
int SDLCALL SdlRenderer::WatchResets(void* self, SDL_Event* event) {
  if (event->type == SDL_RENDER_DEVICE_RESET || event->type == SDL_RENDER_TARGETS_RESET) {
    static_cast<SdlRenderer*>(self)->device_lost_.store(1, std::memory_order_relaxed);
  }
  return 0;
}

// The entry check for methods that touch the device. A missing device or a wrong thread is
// reported ahead of a lost device.
RenderResult SdlRenderer::CheckDeviceCall() const {
  if (device_ == nullptr || !OnOwnerThread()) return RenderResult::kInvalidCall;
  if (IsDeviceLost()) return RenderResult::kDeviceLost;
  return RenderResult::kOk;
}

// Makes the calling thread the owner and builds the device, the off-screen target if there is no
// window, and the window texture. A failure after the device step begins goes through
// ReleaseDevice, so device_ is null again and Initialize can be called once more.
RenderResult SdlRenderer::Initialize(NativeWindow window, bool windowed) {
  (void)windowed;  // always a window or an off-screen target; exclusive full screen is not used
  if (device_ != nullptr) return RenderResult::kInvalidCall;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Redraw and CapturePicture have nothing to show until the next successful present.
    shown_slot_ = -1;
  }
  if (InitializationFails()) return RenderResult::kFail;
  owner_ = std::this_thread::get_id();
  window_ = window;
  RenderResult hr = window != 0 ? CreateOnWindow(window) : CreateOffscreen();
  if (Failed(hr)) {
    ReleaseDevice();
    return hr;
  }
  SDL_RendererInfo info;
  // Asks the device for its real driver, because CreateOnWindow may have fallen back to another
  // one. ScalesOnCpu depends on this answer.
  driver_name_ = SDL_GetRendererInfo(device_, &info) == 0 ? info.name : "";
  software_driver_ = driver_name_ == "software";
  if (window == 0) {
    client_width_ = kOffscreenWidth;
    client_height_ = kOffscreenHeight;
  } else if (SDL_GetRendererOutputSize(device_, &client_width_, &client_height_) != 0) {
    ReleaseDevice();
    return RenderResult::kFail;
  }
  // Starting from the real size means the first SyncClientSize finds no resize to make.
  requested_size_.store(PackSize(client_width_, client_height_), std::memory_order_relaxed);
  device_lost_.store(0, std::memory_order_relaxed);
  SDL_SetRenderDrawBlendMode(device_, SDL_BLENDMODE_BLEND);
  // The surface behind an off-screen device is a single pixel, so scenes are drawn into this
  // texture instead. On a window offscreen_target_ stays null, which SDL_SetRenderTarget takes as
  // the window itself.
  if (window == 0) {
    offscreen_target_ = SDL_CreateTexture(device_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                          client_width_, client_height_);
    if (offscreen_target_ == nullptr) {
      ReleaseDevice();
      return RenderResult::kOutOfMemory;
    }
  }
  hr = CreateWindowTexture(client_width_, client_height_);
  if (Failed(hr)) {
    ReleaseDevice();
    return hr;
  }
  // Added after the last step that can fail; watching_ tells ReleaseDevice that there is a watch
  // to remove.
  SDL_AddEventWatch(&SdlRenderer::WatchResets, this);
  watching_ = true;
  return RenderResult::kOk;
}

// Needs neither a window nor SDL's video subsystem. The renderer draws into a surface it does not
// own, so offscreen_surface_ has to outlive device_.
RenderResult SdlRenderer::CreateOffscreen() {
  // A software renderer needs a surface to be bound to; all drawing goes to a target texture.
  offscreen_surface_ = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGB888);
  if (offscreen_surface_ == nullptr) return RenderResult::kOutOfMemory;
  device_ = SDL_CreateSoftwareRenderer(offscreen_surface_);
  return device_ != nullptr ? RenderResult::kOk : RenderResult::kFail;
}

// Wraps the foreign window and creates a renderer on it. The driver is chosen before the window is
// wrapped, because SDL must know at that moment whether the window will be used with OpenGL.
RenderResult SdlRenderer::CreateOnWindow(NativeWindow window) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    LogErrorf("renderer: SDL video: %s\n", SDL_GetError());
    return RenderResult::kFail;
  }
  // Set at once, so that ReleaseDevice balances the start even if a later step fails.
  video_subsystem_ = true;
  std::string driver = ChooseDriver(driver_);
  int index = DriverIndex(driver);
  if (index < 0) {
    LogErrorf("renderer: no render driver \"%s\", using %s\n", driver.c_str(), kDefaultDriver);
    driver = kDefaultDriver;
    index = DriverIndex(driver);
  }
  // The software driver presents through a plain X image unless told otherwise; the
  // environment still wins, since a hint set here has normal priority.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const bool gl = UsesOpenGl(driver);
  // SDL reads this hint inside SDL_CreateWindowFrom. It is set to "0" straight afterwards so that
  // foreign windows wrapped later are not prepared for OpenGL too.
  if (gl) SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
  sdl_window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(window));
  if (gl) SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "0");
  if (sdl_window_ == nullptr) {
    LogErrorf("renderer: window 0x%lx: %s\n", static_cast<unsigned long>(window), SDL_GetError());
    return RenderResult::kFail;
  }
  // Without this SDL_SetWindowSize moves the X window back to where SDL first saw it.
  SDL_SetWindowResizable(sdl_window_, SDL_TRUE);
  device_ = SDL_CreateRenderer(sdl_window_, index, 0);
  // A driver can be listed and still fail on this window. The default gets one more try, unless it
  // was the one that failed.
  if (device_ == nullptr && driver != kDefaultDriver) {
    LogErrorf("renderer: %s failed (%s), using %s\n", driver.c_str(), SDL_GetError(),
              kDefaultDriver);
    device_ = SDL_CreateRenderer(sdl_window_, DriverIndex(kDefaultDriver), 0);
  }
  return device_ != nullptr ? RenderResult::kOk : RenderResult::kFail;
}

// Replaces the texture that holds the scaled picture. The old one is destroyed first, so after a
// failure window_texture_ is null, and SyncClientSize takes that as a reason to try again at the
// next present.
RenderResult SdlRenderer::CreateWindowTexture(int width, int height) {
  DestroyTexture(&window_texture_);
  // The new texture has no picture in it, so WindowStep must not take it for current.
  window_content_.valid = false;
  window_texture_ =
      SDL_CreateTexture(device_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, width, height);
  if (window_texture_ == nullptr) return RenderResult::kOutOfMemory;
  // The picture replaces what lies beneath it and is not blended with it.
  SDL_SetTextureBlendMode(window_texture_, SDL_BLENDMODE_NONE);
  ++window_texture_creations_;
  return RenderResult::kOk;
}

// Answers without a device. A format for which SdlFormatOf gives 0 counts as not available.
RenderResult SdlRenderer::CheckSurfaceFormat(std::uint32_t format) {
  if (format == g_refused_format.load(std::memory_order_relaxed))
    return RenderResult::kNotAvailable;
  return SdlFormatOf(format) != 0 ? RenderResult::kOk : RenderResult::kNotAvailable;
}

// Creates the streaming texture and both CPU surfaces for one format and size. The new texture is
// held in a local until both surfaces exist, so the member never points to a texture that does not
// go with them because of a half-done change.
RenderResult SdlRenderer::CreateVideoSurfaces(int width, int height, std::uint32_t format) {
  // Without a device this fails like any other step; the caller decides what to do.
  if (RenderResult hr = CheckDeviceCall(); Failed(hr)) return hr;
  if (format == g_refused_format.load(std::memory_order_relaxed))
    return RenderResult::kNotAvailable;
  SurfaceLayout layout;
  if (RenderResult hr = DescribeSurface(format, width, height, &layout); Failed(hr)) return hr;
  SDL_Texture* texture =
      SDL_CreateTexture(device_, SdlFormatOf(format), SDL_TEXTUREACCESS_STREAMING, width, height);
  if (texture == nullptr) return RenderResult::kFail;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);  // video alpha is not transparency
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  for (VideoSurface& surface : video_surfaces_) {
    if (RenderResult hr = surface.Create(format, width, height); Failed(hr)) {
      // Both are released, even one that was created, so that the two slots can't end up with
      // different formats or sizes.
      for (VideoSurface& s : video_surfaces_) s.Release();
      SDL_DestroyTexture(texture);
      return hr;
    }
  }
  DestroyTexture(&video_texture_);
  video_texture_ = texture;
  // The new texture has received no upload yet, so the version noted for the old one no longer
  // applies.
  texture_version_ = 0;
  window_content_.valid = false;
  surface_format_.store(format, std::memory_order_relaxed);
  surface_width_.store(width, std::memory_order_relaxed);
  surface_height_.store(height, std::memory_order_relaxed);
  std::lock_guard<std::mutex> hold(lock_);
  // An earlier rectangle was measured in the old surface's pixels and might reach outside the new
  // one, which WindowStep would reject.
  source_rect_ = SourceRect{0, 0, width, height};
  return RenderResult::kOk;
}

// Copies a picture into the slot that does not hold the newest upload. The planes required depend
// on the format: NV12 needs plane2 and YV12 needs both extra planes. No device call is made, so
// the owner thread is not required.
RenderResult SdlRenderer::UploadPicture(const std::uint8_t* pixels, const std::uint8_t* plane1,
                                        const std::uint8_t* plane2, int mirror) {
  if (pixels == nullptr) return RenderResult::kNullPointer;
  const std::uint32_t format = surface_format_.load(std::memory_order_relaxed);
  if (format == FMT_NV12 && plane2 == nullptr) return RenderResult::kNullPointer;
  if (format == FMT_YV12 && (plane1 == nullptr || plane2 == nullptr))
    return RenderResult::kNullPointer;
  if (IsDeviceLost()) return RenderResult::kDeviceLost;
  int target;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The slots alternate: -1 (no upload yet) gives 0, 0 gives 1 and 1 gives 0. The lock is not
    // held during the copy, so uploads running at the same time would take the same slot.
    target = (last_upload_ + 1) % 2;
  }
  RenderResult hr = video_surfaces_[target].Upload(pixels, plane1, plane2, mirror);
  if (Failed(hr)) return hr;
  std::lock_guard<std::mutex> hold(lock_);
  // Recorded only after the copy has succeeded. A failed upload is therefore never presented as
  // the newest, and the next upload takes the same slot again.
  last_upload_ = target;
  return RenderResult::kOk;
}

// Both surfaces have to be valid, as either may be the next slot.
bool SdlRenderer::AcceptsPlanar() const {
  return ScalesOnCpu() && video_surfaces_[0].valid() && video_surfaces_[1].valid();
}

// Hands the picture over in planar form, which only the CPU scaling path reads; with another
// driver or format the answer is kNotAvailable. Slots are chosen and recorded as in UploadPicture.
RenderResult SdlRenderer::UploadPlanar(const PlanarPicture& picture, int mirror) {
  if (!ScalesOnCpu()) return RenderResult::kNotAvailable;
  if (IsDeviceLost()) return RenderResult::kDeviceLost;
  int target;
  {
    std::lock_guard<std::mutex> hold(lock_);
    target = (last_upload_ + 1) % 2;
  }
  RenderResult hr = video_surfaces_[target].UploadPlanar(picture, mirror);
  if (Failed(hr)) return hr;
  std::lock_guard<std::mutex> hold(lock_);
  last_upload_ = target;
  return RenderResult::kOk;
}

// Goes to both slots, since either may be shown or filled next, and stops at the first failure.
RenderResult SdlRenderer::SetMirror(int mirror) {
  for (VideoSurface& surface : video_surfaces_) {
    if (RenderResult hr = surface.SetMirror(mirror); Failed(hr)) return hr;
  }
  return RenderResult::kOk;
}

// Applies the last size passed to SetWindowSize, on the owner thread at the start of a present.
// With a window the result is read back from the renderer, whose output size in pixels may differ
// from the window size; off-screen the requested size is used as it is.
RenderResult SdlRenderer::SyncClientSize() {
  const std::uint64_t packed = requested_size_.load(std::memory_order_relaxed);
  const int want_w = int(packed >> 32), want_h = int(packed & 0xFFFFFFFFu);
  int w = client_width_, h = client_height_;
  if (sdl_window_ != nullptr) {
    int cur_w = 0, cur_h = 0;
    SDL_GetWindowSize(sdl_window_, &cur_w, &cur_h);
    if (want_w > 0 && want_h > 0 && (want_w != cur_w || want_h != cur_h)) {
      SetWindowSizeWithEvents(sdl_window_, want_w, want_h);
    }
    if (SDL_GetRendererOutputSize(device_, &w, &h) != 0) return RenderResult::kFail;
  } else if (want_w > 0 && want_h > 0) {
    w = want_w;
    h = want_h;
  }
  // The texture is checked too, so a present after a failed CreateWindowTexture tries again
  // although the size has not changed.
  if (w == client_width_ && h == client_height_ && window_texture_ != nullptr)
    return RenderResult::kOk;
  if (w <= 0 || h <= 0) return RenderResult::kInvalidCall;
  // The replacement is made before the old target is given up. If that fails, the client size is
  // still the old one and the next present repeats the attempt. The old target is unbound before
  // it is destroyed.
  if (offscreen_target_ != nullptr) {
    SDL_Texture* target =
        SDL_CreateTexture(device_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (target == nullptr) return RenderResult::kOutOfMemory;
    SDL_SetRenderTarget(device_, nullptr);
    DestroyTexture(&offscreen_target_);
    offscreen_target_ = target;
  }
  client_width_ = w;
  client_height_ = h;
  return CreateWindowTexture(w, h);
}

// Copies the slot into video_texture_ unless that version is already there. The comparison has no
// slot number in it, so it relies on the two surfaces never sharing a version for different
// pictures. Read passes null bits when there is nothing to read.
RenderResult SdlRenderer::UpdateVideoTexture(int index, std::uint64_t* version) {
  return video_surfaces_[index].Read(
      [&](const std::uint8_t* bits, const SurfaceLayout& layout, std::uint64_t v) -> RenderResult {
        if (bits == nullptr || video_texture_ == nullptr) return RenderResult::kInvalidCall;
        *version = v;
        if (v == texture_version_) return RenderResult::kOk;
        if (SDL_UpdateTexture(video_texture_, nullptr, bits, layout.pitch) != 0)
          return RenderResult::kFail;
        texture_version_ = v;
        return RenderResult::kOk;
      });
}

// Chooses where in the client area the picture goes. A whole 1920 x 1080 picture in an 800 x 600
// window has the shape 16:9, so it gets w 800, h 450 and y 75.
SDL_Rect SdlRenderer::VideoRect(const SourceRect& source, int picture_w, int picture_h) const {
  SDL_Rect whole{0, 0, client_width_, client_height_};
  const int sw = source.right - source.left, sh = source.bottom - source.top;
  const int bw = surface_width_.load(std::memory_order_relaxed);
  const int bh = surface_height_.load(std::memory_order_relaxed);
  // Only the value 1 means fill. Missing sizes take the same way out, which also keeps zeros out
  // of the divisions below.
  if (fill_window_.load(std::memory_order_relaxed) == 1 || sw <= 0 || sh <= 0 || bw <= 0 ||
      bh <= 0 || picture_w <= 0 || picture_h <= 0)
    return whole;
  // Not filling: the largest rectangle of the shape the shown part has in the picture itself
  // (a planar picture keeps its own size; the surface may have another shape), centred.
  const double shape = (double(sw) * picture_w / bw) / (double(sh) * picture_h / bh);
  int w = client_width_, h = int(std::lround(client_width_ / shape));
  // Full width would be too tall, so the height sets the size instead. In a 1600 x 450 window the
  // 16:9 height would be 900, so h becomes 450, w 800 and x 400.
  if (h > client_height_) {
    h = client_height_;
    w = int(std::lround(client_height_ * shape));
  }
  return SDL_Rect{(client_width_ - w) / 2, (client_height_ - h) / 2, w, h};
}

// True for the software driver with a packed 4:2:2 format. The choice decides which path
// WindowStep takes and whether planar uploads are accepted.
bool SdlRenderer::ScalesOnCpu() const {
  const std::uint32_t format = surface_format_.load(std::memory_order_relaxed);
  return software_driver_ && (format == FMT_YUY2 || format == FMT_UYVY);
}

// Converts and scales the shown part on the CPU and writes it into window_texture_ at video_rect_,
// which the caller must have set. On success *version is the version of the content that was
// actually read.
RenderResult SdlRenderer::ScaleIntoWindowTexture(int index, const SDL_Rect& src,
                                                 std::uint64_t* version) {
  const SDL_Rect dst = video_rect_;
  if (dst.w <= 0 || dst.h <= 0) return RenderResult::kInvalidCall;
  // Bars are left around the picture, so the texture is cleared to black first. When the picture
  // covers the whole area, the update replaces all pixels and the clear can be left out.
  if (dst.x != 0 || dst.y != 0 || dst.w != client_width_ || dst.h != client_height_) {
    if (SDL_SetRenderTarget(device_, window_texture_) != 0) return RenderResult::kFail;
    SDL_SetRenderDrawColor(device_, 0, 0, 0, 255);
    const int rc = SDL_RenderClear(device_);
    // SDL may hold drawing commands back; the clear has to be carried out before the picture is
    // written into the same texture.
    SDL_RenderFlush(device_);
    SDL_SetRenderTarget(device_, offscreen_target_);
    if (rc != 0) return RenderResult::kFail;
  }
  return video_surfaces_[index].ReadContent([&](const SurfaceContent& c) -> RenderResult {
    if (c.bits == nullptr) return RenderResult::kInvalidCall;
    const SurfaceLayout& layout = *c.layout;
    const PlanarPicture* planar = c.planar;
    // The part of the picture that the source rectangle (surface pixels) covers; a planar
    // picture has its own size, and chroma rows and columns come in pairs.
    SDL_Rect from = src;
    if (planar != nullptr) {
      const int pw = planar->width, ph = planar->height;
      // Starts round down and ends round up, so partly covered pixels are included. With a
      // 1280-wide surface and a 1920-wide picture, surface columns 1 to 5 are 1.5 to 7.5 in the
      // picture and give [1, 8). The products are 64-bit so that large sizes can't overflow.
      int x0 = int(std::int64_t(src.x) * pw / layout.width);
      int x1 = int((std::int64_t(src.x + src.w) * pw + layout.width - 1) / layout.width);
      int y0 = int(std::int64_t(src.y) * ph / layout.height) & ~1;
      int y1 = int((std::int64_t(src.y + src.h) * ph + layout.height - 1) / layout.height);
      if (c.mirror == 1) {  // the mirrored picture's columns [x0, x1) are [pw - x1, pw - x0)
        // The stored planes are not mirrored, so the opposite side has to be read. In a 1920-wide
        // picture the shown columns [0, 480) come from [1440, 1920); the rows are reversed after
        // scaling.
        const int m0 = pw - x1;
        x1 = pw - x0;
        x0 = m0;
      }
      // Made even after the mirroring, which can turn an even start into an odd one. A chroma
      // sample serves two columns, so halving the start is exact only when it is even.
      x0 = std::max(0, x0) & ~1;
      x1 = std::min(pw, x1);
      y1 = std::min(ph, y1);
      if (x1 - x0 < 1 || y1 - y0 < 1) return RenderResult::kInvalidCall;
      from = SDL_Rect{x0, y0, x1 - x0, y1 - y0};
    }
    // Shrunk by 1.5 or more: our own 2 x 2 sampling straight to the window's size, and then
    // the scaler's plain colour conversion at that size. The scaler's own shrinking runs
    // its filters over every row of the picture and costs several times as much.
    PlanarPicture shrunk;
    // The factor 1.5 in whole numbers, needed in both directions: from 1920 to 1280 compares 3840
    // with 3840 and passes, from 1920 to 1366 compares 3840 with 4098 and does not. If
    // ShrinkPicture returns false, the scaler does the shrinking from the original planes.
    if (planar != nullptr && from.w * 2 >= dst.w * 3 && from.h * 2 >= dst.h * 3 &&
        ShrinkPicture(*planar, from.x, from.y, from.w, from.h, dst.w, dst.h, &shrunk_, &shrunk,
                      &shrink_scratch_)) {
      planar = &shrunk;
      from = SDL_Rect{0, 0, dst.w, dst.h};
    }
    // Without planes the bits are packed, and ScalesOnCpu lets through just the two packed formats
    // told apart here.
    const int format = planar != nullptr           ? AV_PIX_FMT_YUV420P
                       : layout.format == FMT_UYVY ? AV_PIX_FMT_UYVY422
                                                   : AV_PIX_FMT_YUYV422;
    // The surface size is part of the key although the scaler never sees it, because the colour
    // matrix chosen below depends on it. The key is compared as raw bytes, so ScalerKey must not
    // contain padding.
    const ScalerKey key{from.w, from.h, format, dst.w, dst.h, layout.width, layout.height};
    if (scaler_ == nullptr || std::memcmp(&key, &scaler_key_, sizeof key) != 0) {
      sws_freeContext(scaler_);
      scaler_key_ = ScalerKey{};
      scaler_ = sws_getContext(from.w, from.h, static_cast<AVPixelFormat>(format), dst.w, dst.h,
                               AV_PIX_FMT_BGR0, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
      if (scaler_ == nullptr) return RenderResult::kFail;
      // The colours SDL itself gives a YUV texture of the surface's size.
      const SDL_YUV_CONVERSION_MODE mode =
          SDL_GetYUVConversionModeForResolution(layout.width, layout.height);
      const int* matrix =
          sws_getCoefficients(mode == SDL_YUV_CONVERSION_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
      const int full_range = mode == SDL_YUV_CONVERSION_JPEG ? 1 : 0;
      // The matrix and range describe the YUV input; the 1 after the second matrix asks for
      // full-range output. Brightness 0 with contrast and saturation 1 << 16, which is 1.0 in
      // 16.16 fixed point, leaves the picture unadjusted.
      sws_setColorspaceDetails(scaler_, matrix, full_range, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                               0, 1 << 16, 1 << 16);
      scaler_key_ = key;
    }
    // Rows of whole groups of 8 pixels: vector converters write such groups.
    const int out_pitch = ((dst.w + 7) & ~7) * 4;
    // For a width of 1366 a row has room for 1368 pixels, or 5472 bytes. The buffer is a member,
    // so its memory is reused from picture to picture.
    scaled_.resize(std::size_t(out_pitch) * dst.h);
    const std::uint8_t* in[4] = {nullptr, nullptr, nullptr, nullptr};
    int in_stride[4] = {0, 0, 0, 0};
    if (planar != nullptr) {
      // Chroma planes are half size in both directions. A start at x 100, y 50 is row 50, byte 100
      // in plane 0 and row 25, byte 50 in planes 1 and 2.
      for (int i = 0; i < 3; ++i) {
        const int shift = i == 0 ? 0 : 1;
        in[i] = planar->plane[i] + std::size_t(from.y >> shift) * planar->stride[i] +
                std::size_t(from.x >> shift);
        in_stride[i] = planar->stride[i];
      }
    } else {
      // Packed 4:2:2 takes two bytes per pixel.
      in[0] = c.bits + std::size_t(from.y) * layout.pitch + std::size_t(from.x) * 2;
      in_stride[0] = layout.pitch;
    }
    std::uint8_t* out[4] = {scaled_.data(), nullptr, nullptr, nullptr};
    const int out_stride[4] = {out_pitch, 0, 0, 0};
    sws_scale(scaler_, in, in_stride, 0, from.h, out, out_stride);
    // Reversing the finished rows touches only dst.w pixels each; the padding up to out_pitch
    // stays where it is.
    if (planar != nullptr && c.mirror == 1) {
      for (int y = 0; y < dst.h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(scaled_.data() + std::size_t(y) * out_pitch);
        std::reverse(row, row + dst.w);
      }
    }
    if (SDL_UpdateTexture(window_texture_, &dst, scaled_.data(), out_pitch) != 0)
      return RenderResult::kFail;
    *version = c.version;
    return RenderResult::kOk;
  });
}

// Brings window_texture_ up to date for one slot, and does no scaling if it already shows the same
// version, source rectangle and fill flag. `remember` makes the slot the one that Redraw and
// CapturePicture use.
RenderResult SdlRenderer::WindowStep(int index, bool remember) {
  const bool on_cpu = ScalesOnCpu();
  std::uint64_t version = 0;
  int picture_w = surface_width_.load(std::memory_order_relaxed);
  int picture_h = surface_height_.load(std::memory_order_relaxed);
  // This first read fetches only the version and the picture's size, so the costly scaling can be
  // skipped when the window texture is current.
  if (on_cpu) {
    const bool valid = video_surfaces_[index].ReadContent([&](const SurfaceContent& c) {
      version = c.version;
      if (c.planar != nullptr) {
        picture_w = c.planar->width;
        picture_h = c.planar->height;
      }
      return c.bits != nullptr;
    });
    if (!valid) return RenderResult::kInvalidCall;
  } else if (RenderResult hr = UpdateVideoTexture(index, &version); Failed(hr)) {
    return hr;
  }
  SourceRect source;
  {
    std::lock_guard<std::mutex> hold(lock_);
    source = source_rect_;
  }
  const int fill = fill_window_.load(std::memory_order_relaxed);
  // The client size needs no comparison here, since a change of size goes through
  // CreateWindowTexture, which clears `valid`.
  const bool current = window_content_.valid && window_content_.version == version &&
                       SameRect(window_content_.source, source) && window_content_.fill == fill;
  if (!current) {
    const int sw = surface_width_.load(std::memory_order_relaxed);
    const int sh = surface_height_.load(std::memory_order_relaxed);
    // SetSourceRect stores rectangles unchecked, so they are tested here against the surface as it
    // is now. Empty ones are refused too.
    if (source.left < 0 || source.top < 0 || source.right > sw || source.bottom > sh ||
        source.right <= source.left || source.bottom <= source.top) {
      return RenderResult::kInvalidCall;
    }
    const SDL_Rect src{source.left, source.top, source.right - source.left,
                       source.bottom - source.top};
    video_rect_ = VideoRect(source, picture_w, picture_h);
    if (on_cpu) {
      // A failure part of the way through may leave the texture cleared or outdated, so it must
      // not count as current in the meantime.
      window_content_.valid = false;
      // The slot may have been filled again since the first read; `version` is updated to what was
      // really scaled, so the record below matches the texture.
      if (RenderResult hr = ScaleIntoWindowTexture(index, src, &version); Failed(hr)) return hr;
    } else {
      if (SDL_SetRenderTarget(device_, window_texture_) != 0) return RenderResult::kFail;
      SDL_SetRenderDrawColor(device_, 0, 0, 0, 255);
      int rc = SDL_RenderClear(device_);
      if (rc == 0) rc = SDL_RenderCopy(device_, video_texture_, &src, &video_rect_);
      // Drawing goes back to the scene's target before the result is checked, so a failure does
      // not leave the window texture bound.
      SDL_SetRenderTarget(device_, offscreen_target_);
      if (rc != 0) return RenderResult::kFail;
    }
    window_content_ = WindowContent{true, version, source, fill};
  }
  if (remember) {
    std::lock_guard<std::mutex> hold(lock_);
    shown_slot_ = last_present_ = index;
  }
  return RenderResult::kOk;
}

// Composes the frame on the window or the off-screen target: black, then the window texture if
// there is a picture, then the overlays. Without a picture the overlays are stretched over the
// whole client area.
RenderResult SdlRenderer::DrawScene(bool with_picture) {
  if (SDL_SetRenderTarget(device_, offscreen_target_) != 0) return RenderResult::kFail;
  SDL_SetRenderDrawColor(device_, 0, 0, 0, 255);
  if (SDL_RenderClear(device_) != 0) return RenderResult::kFail;
  if (with_picture && SDL_RenderCopy(device_, window_texture_, nullptr, nullptr) != 0) {
    return RenderResult::kFail;
  }
  // Overlay coordinates are video-surface pixels, stretched like the picture.
  OverlayCanvas canvas;
  canvas.renderer = device_;
  const SDL_Rect area = with_picture ? video_rect_ : SDL_Rect{0, 0, client_width_, client_height_};
  const int bw = surface_width_.load(std::memory_order_relaxed);
  const int bh = surface_height_.load(std::memory_order_relaxed);
  canvas.offset_x = float(area.x);
  canvas.offset_y = float(area.y);
  // Maps surface pixels to target pixels. With a 1920 x 1080 surface shown at x 0, y 75, 800 x
  // 450, the overlay point (960, 540) lands on (400, 300). Before any surface exists the scale is
  // 1.
  canvas.scale_x = bw > 0 ? float(area.w) / bw : 1.0f;
  canvas.scale_y = bh > 0 ? float(area.h) / bh : 1.0f;
  SDL_SetRenderDrawBlendMode(device_, SDL_BLENDMODE_BLEND);
  overlays_.DrawAll(canvas);
  return RenderResult::kOk;
}

// The picture is put into the window texture before the scene is drawn from it, so a
// present shows the picture it was asked to show (not the one before it).
RenderResult SdlRenderer::Present(int index, bool remember) {
  // Has to come first: a new size replaces the window texture, and WindowStep must then fill the
  // new one.
  if (RenderResult hr = SyncClientSize(); Failed(hr)) return hr;
  // A negative index means no picture has been uploaded; the frame is then black with the overlays
  // and is still presented.
  if (index >= 0) {
    if (RenderResult hr = WindowStep(index, remember); Failed(hr)) return hr;
  }
  if (RenderResult hr = DrawScene(index >= 0); Failed(hr)) return hr;
  SDL_RenderPresent(device_);
  // Counts only presents that got through all the steps.
  presents_.fetch_add(1, std::memory_order_relaxed);
  return RenderResult::kOk;
}

// Shows the newest upload and remembers its slot for Redraw. Must be called on the owner thread.
RenderResult SdlRenderer::PresentNext() {
  if (RenderResult hr = CheckDeviceCall(); Failed(hr)) return hr;
  int index;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The newest upload is the picture being presented; after a dropped picture the slot
    // after the last present would be an older one.
    index = last_upload_;
  }
  // Redraw is bound to the same thread, so it can meet this flag only when it is reached from
  // inside a running present; it then returns without drawing.
  drawing_.store(1, std::memory_order_relaxed);
  RenderResult hr = Present(index, true);
  drawing_.store(0, std::memory_order_relaxed);
  return hr;
}

// Presents the last shown slot again, for example after the overlays or the window size have
// changed. It does not move on to a newer upload, and with nothing shown yet it returns kOk
// without drawing.
RenderResult SdlRenderer::Redraw() {
  if (RenderResult hr = CheckDeviceCall(); Failed(hr)) return hr;
  int index;
  {
    std::lock_guard<std::mutex> hold(lock_);
    index = shown_slot_;
  }
  if (index < 0 || drawing_.load(std::memory_order_relaxed) == 1) return RenderResult::kOk;
  drawing_.store(1, std::memory_order_relaxed);
  RenderResult hr = Present(index, false);
  drawing_.store(0, std::memory_order_relaxed);
  return hr;
}

// Checks the device before uploading, so a call on the wrong thread or with a lost device leaves
// the slots as they were.
RenderResult SdlRenderer::ShowFrame(const std::uint8_t* plane0, const std::uint8_t* plane1,
                                    const std::uint8_t* plane2) {
  if (RenderResult hr = CheckDeviceCall(); Failed(hr)) return hr;
  if (RenderResult hr = UploadPicture(plane0, plane1, plane2, 0); Failed(hr)) return hr;
  return PresentNext();
}

// Reads back the composed frame, overlays included, as 32-bit ARGB. Call it with a null `dest` to
// learn the size, then with a buffer of stride x height bytes: 800 x 600 needs 3200 x 600 =
// 1,920,000.
RenderResult SdlRenderer::CaptureDisplay(std::uint8_t* dest, int* width, int* height, int* stride) {
  if (width == nullptr || height == nullptr || stride == nullptr) return RenderResult::kNullPointer;
  if (RenderResult hr = CheckDeviceCall(); Failed(hr)) return hr;
  // Compared before the caller's values are overwritten. On a mismatch the call fails, but the
  // real size has already been handed back for another try.
  const bool fits = *width == client_width_ && *height == client_height_;
  *width = client_width_;
  *height = client_height_;
  *stride = client_width_ * 4;
  if (dest == nullptr) return RenderResult::kOk;
  if (!fits) return RenderResult::kInvalidCall;
  if (SDL_SetRenderTarget(device_, offscreen_target_) != 0) return RenderResult::kFail;
  if (SDL_RenderReadPixels(device_, nullptr, SDL_PIXELFORMAT_ARGB8888, dest, *stride) != 0) {
    return RenderResult::kFail;
  }
  return RenderResult::kOk;
}

// Copies the last shown picture at surface size, without overlays or window scaling. The outputs
// are written only on success, and the caller then owns the buffer.
RenderResult SdlRenderer::CapturePicture(std::unique_ptr<std::uint8_t[]>* pixels, int* width,
                                         int* height, int* stride) {
  int index;
  {
    std::lock_guard<std::mutex> hold(lock_);
    index = shown_slot_;
  }
  if (index < 0) return RenderResult::kNoPicture;
  if (pixels == nullptr || width == nullptr || height == nullptr || stride == nullptr) {
    return RenderResult::kNullPointer;
  }
  // The surfaces are CPU memory, so this needs no device and no hand-over to its thread.
  return video_surfaces_[index].Read(
      [&](const std::uint8_t* bits, const SurfaceLayout& layout, std::uint64_t) -> RenderResult {
        if (bits == nullptr) return RenderResult::kInvalidCall;
        const int pitch = layout.width * 4;
        const std::size_t bytes = std::size_t(pitch) * layout.height;
        // The non-throwing form turns a failed allocation into kOutOfMemory instead of letting an
        // exception out of the callback.
        std::unique_ptr<std::uint8_t[]> out(new (std::nothrow) std::uint8_t[bytes]());
        if (!out) return RenderResult::kOutOfMemory;
        if (SDL_ConvertPixels(layout.width, layout.height, SdlFormatOf(layout.format), bits,
                              layout.pitch, SDL_PIXELFORMAT_ARGB8888, out.get(), pitch) != 0) {
          return RenderResult::kFail;
        }
        // Video formats carry no transparency; every captured pixel is opaque.
        for (std::size_t i = 3; i < bytes; i += 4) out[i] = 0xFF;
        *pixels = std::move(out);
        *width = layout.width;
        *height = layout.height;
        *stride = pitch;
        return RenderResult::kOk;
      });
}

// Takes effect at the next present or redraw, where WindowStep notices that the flag differs from
// the one the texture was made with.
void SdlRenderer::SetFillWindow(int flag) { fill_window_.store(flag, std::memory_order_relaxed); }

int SdlRenderer::GetFillWindow() { return fill_window_.load(std::memory_order_relaxed); }

// Forgets which slots were used but keeps the surfaces. The next upload goes to slot 0; until then
// PresentNext draws no picture, Redraw does nothing and CapturePicture returns kNoPicture.
void SdlRenderer::ResetFrames() {
  std::lock_guard<std::mutex> hold(lock_);
  shown_slot_ = last_upload_ = last_present_ = -1;
  drawing_.store(0, std::memory_order_relaxed);
}

// In surface pixels and not checked here; a rectangle that does not fit makes the next present
// return kInvalidCall.
void SdlRenderer::SetSourceRect(const SourceRect& rect) {
  std::lock_guard<std::mutex> hold(lock_);
  source_rect_ = rect;
}

SourceRect SdlRenderer::GetSourceRect() const {
  std::lock_guard<std::mutex> hold(lock_);
  return source_rect_;
}

// Records the request and leaves the resize to SyncClientSize, so it can be called from any
// thread. Several calls between two presents leave only the last one in force. Sizes of zero or
// less are ignored, larger ones are cut to kMaxSurfaceSide.
void SdlRenderer::SetWindowSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  width = std::min(width, kMaxSurfaceSide);
  height = std::min(height, kMaxSurfaceSide);
  requested_size_.store(PackSize(width, height), std::memory_order_relaxed);
}

namespace {

// The finite test also turns away NaN and infinity; infinity would pass the comparison alone.
bool ValidWidth(float width) { return std::isfinite(width) && width > 0.0f; }

// The overlay is built by `make` inside the try block, so running out of memory while copying
// points, text or pixels is reported in the same way as a failure in the store.
template <typename Make>
RenderResult Store(OverlayStore* store, std::uint16_t id, Make&& make) {
  try {
    store->Put(id, make());
  } catch (const std::bad_alloc&) {
    return RenderResult::kOutOfMemory;
  }
  return RenderResult::kOk;
}

}  // namespace

// Like the other Add methods, this needs neither a device nor the owner thread, since an overlay
// is plain CPU data until it is drawn. An id already in use has its overlay replaced.
RenderResult SdlRenderer::AddLineOverlay(std::uint16_t id, int x1, int y1, int x2, int y2,
                                         float width, std::uint32_t colour, std::uint8_t alpha) {
  if (!ValidWidth(width)) return RenderResult::kInvalidCall;
  return Store(&overlays_, id, [&] {
    return std::make_unique<LineOverlay>(float(x1), float(y1), float(x2), float(y2), width, colour,
                                         alpha);
  });
}

RenderResult SdlRenderer::AddRectangleOverlay(std::uint16_t id, int left, int top, int right,
                                              int bottom, float width, std::uint32_t colour,
                                              std::uint8_t alpha) {
  if (!ValidWidth(width)) return RenderResult::kInvalidCall;
  return Store(&overlays_, id, [&] {
    return std::make_unique<RectangleOverlay>(float(left), float(top), float(right), float(bottom),
                                              width, colour, alpha);
  });
}

// `count` is the number of points, so the array holds twice as many integers. They are converted
// to floats during the call, and the caller may free the array afterwards.
RenderResult SdlRenderer::AddPolygonOverlay(std::uint16_t id, const int* points, int count,
                                            float width, std::uint32_t colour, std::uint8_t alpha) {
  if (points == nullptr) return RenderResult::kNullPointer;
  if (count <= 0 || !ValidWidth(width)) return RenderResult::kInvalidCall;
  return Store(&overlays_, id, [&] {
    return std::make_unique<PolygonOverlay>(points, count, width, colour, alpha);
  });
}

// The text is turned into a texture when it is first drawn, so a font that can't be opened is not
// reported here.
RenderResult SdlRenderer::AddTextOverlay(std::uint16_t id, const std::string& text, int left,
                                         int top, int right, int bottom, int font_height,
                                         std::uint32_t colour, const std::string& face_name,
                                         std::uint8_t alpha) {
  if (font_height <= 0 || font_height > kMaxSurfaceSide) return RenderResult::kInvalidCall;
  return Store(&overlays_, id, [&] {
    return std::make_unique<TextOverlay>(text, left, top, right, bottom, font_height, colour,
                                         face_name, alpha);
  });
}

// Reads width x height values during the call; the overlay keeps its own copy. The limits on both
// sides are checked before the pixels are touched.
RenderResult SdlRenderer::AddBitmapOverlay(std::uint16_t id, int x, int y, int width, int height,
                                           const std::uint32_t* pixels, std::uint8_t alpha) {
  if (pixels == nullptr) return RenderResult::kNullPointer;
  if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) {
    return RenderResult::kInvalidCall;
  }
  return Store(&overlays_, id,
               [&] { return std::make_unique<BitmapOverlay>(x, y, width, height, pixels, alpha); });
}

// Returns kOk for an unknown id as well.
RenderResult SdlRenderer::RemoveOverlay(std::uint16_t id) {
  overlays_.Remove(id);
  return RenderResult::kOk;
}

// Overlays that already have textures vanish from the scene at once, but their textures are freed
// later on the owner thread, at the next DrawAll or PurgeRetired.
RenderResult SdlRenderer::ClearOverlays() {
  overlays_.Clear();
  return RenderResult::kOk;
}

}  // namespace kavrin
