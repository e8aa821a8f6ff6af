#pragma once
// The renderer's interfaces. The engine talks to renderers only through IRenderable, so
// tests can drive the engine with a recording double.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

namespace kavrin {

// What a renderer call did. The values are the numbers the trace prints ("hr = 0x%08X"), which
// logs and tests compare; the failures are the negative ones.
enum class RenderResult : std::int32_t {
  kOk = 0,
  kNoPicture = 1,  // nothing shown yet: not a failure, but nothing was done
  kFail = static_cast<std::int32_t>(0x80004005u),
  kNullPointer = static_cast<std::int32_t>(0x80004003u),
  kOutOfMemory = static_cast<std::int32_t>(0x8007000Eu),
  kDeviceLost = static_cast<std::int32_t>(0x88760868u),
  kInvalidCall = static_cast<std::int32_t>(0x8876086Cu),
  kNotAvailable = static_cast<std::int32_t>(0x8876086Au),
};
inline bool Failed(RenderResult r) { return static_cast<std::int32_t>(r) < 0; }
inline unsigned TraceCode(RenderResult r) { return static_cast<unsigned>(r); }
std::ostream& operator<<(std::ostream& out, RenderResult r);

constexpr std::uint32_t MakeFourCC(char a, char b, char c, char d) {
  return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
         std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}

// Video surface formats by memory layout (A8R8G8B8: B, G, R, A bytes). The YUV ones are their
// FourCC codes; the RGB ones only need to differ from those.
enum SurfaceFormat : std::uint32_t {
  FMT_A8R8G8B8 = 21,  // 32-bit BGRA in memory
  FMT_X8R8G8B8 = 22,
  FMT_R5G6B5 = 23,
  FMT_X1R5G5B5 = 24,
  FMT_YUY2 = MakeFourCC('Y', 'U', 'Y', '2'),
  FMT_UYVY = MakeFourCC('U', 'Y', 'V', 'Y'),
  FMT_NV12 = MakeFourCC('N', 'V', '1', '2'),
  FMT_YV12 = MakeFourCC('Y', 'V', '1', '2'),
};

// An X11 window id; 0 means "no window": the renderer draws off screen.
using NativeWindow = std::uintptr_t;

class IDisplable {
 public:
  virtual RenderResult Initialize(NativeWindow window, bool windowed) = 0;
  virtual RenderResult CheckSurfaceFormat(std::uint32_t format) = 0;
  virtual RenderResult CreateVideoSurfaces(int width, int height, std::uint32_t format) = 0;
  virtual RenderResult ShowFrame(const std::uint8_t* plane0, const std::uint8_t* plane1,
                                 const std::uint8_t* plane2) = 0;
  // The window's content as the last scene drew it, 32-bit 0xAARRGGBB. With dest null only
  // the size is returned; otherwise *width and *height must be that size on entry (dest holds
  // height rows of width * 4 bytes), else nothing is copied and RenderResult::kInvalidCall comes
  // back with the real size.
  virtual RenderResult CaptureDisplay(std::uint8_t* dest, int* width, int* height, int* stride) = 0;
  // The shown picture as 32-bit 0xAARRGGBB pixels (B, G, R, A in memory); returns 1 and leaves
  // the outputs alone when no picture is shown.
  virtual RenderResult CapturePicture(std::unique_ptr<std::uint8_t[]>* pixels, int* width,
                                      int* height, int* stride) = 0;
  virtual void SetFillWindow(int flag) = 0;
  virtual int GetFillWindow() = 0;
  virtual ~IDisplable() = default;
};

// Colours are 0xRRGGBB; `alpha` replaces the top byte. Coordinates are video-surface pixels.
class IOverlable {
 public:
  virtual RenderResult AddLineOverlay(std::uint16_t id, int x1, int y1, int x2, int y2, float width,
                                      std::uint32_t colour, std::uint8_t alpha) = 0;
  virtual RenderResult AddRectangleOverlay(std::uint16_t id, int left, int top, int right,
                                           int bottom, float width, std::uint32_t colour,
                                           std::uint8_t alpha) = 0;
  virtual RenderResult AddPolygonOverlay(std::uint16_t id, const int* points, int count,
                                         float width, std::uint32_t colour, std::uint8_t alpha) = 0;
  virtual RenderResult AddTextOverlay(std::uint16_t id, const std::string& text, int left, int top,
                                      int right, int bottom, int font_height, std::uint32_t colour,
                                      const std::string& face_name, std::uint8_t alpha) = 0;
  virtual RenderResult AddBitmapOverlay(std::uint16_t id, int x, int y, int width, int height,
                                        const std::uint32_t* pixels, std::uint8_t alpha) = 0;
  virtual RenderResult RemoveOverlay(std::uint16_t id) = 0;
  virtual RenderResult ClearOverlays() = 0;
  virtual ~IOverlable() = default;
};

// A decoded 4:2:0 picture as the decoder gave it (three planes), of its own size. With an
// `owner` the planes stay valid and unchanged as long as it lives, and a renderer keeps
// the owner instead of copying the planes.
struct PlanarPicture {
  const std::uint8_t* plane[3] = {nullptr, nullptr, nullptr};  // Y, U, V
  int stride[3] = {0, 0, 0};
  int width = 0, height = 0;
  std::shared_ptr<const void> owner;
};

struct SourceRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// A rectangle of the window, in its client pixels.
struct PaneArea {
  int x = 0, y = 0, width = 0, height = 0;
};

class IRenderable : public IDisplable, public IOverlable {
 public:
  virtual RenderResult PresentNext() = 0;
  // Copies one picture (rows of the surface's width, tightly packed) into the next video
  // surface. Safe from a decode thread: it only copies under the renderer's lock.
  virtual RenderResult UploadPicture(const std::uint8_t* pixels, const std::uint8_t* plane1,
                                     const std::uint8_t* plane2, int mirror) = 0;
  // Brings the pictures already uploaded to `mirror`, so a paused picture turns at once.
  // Safe from any thread, like UploadPicture.
  virtual RenderResult SetMirror(int mirror) = 0;
  RenderResult RemoveOverlay(std::uint16_t id) override = 0;
  // Renderers that scale pictures into the window themselves take the decoder's planes as
  // they are, of any size: no packing into the surface format and no scaling to the surface
  // size first. The others answer false / RenderResult::kNotAvailable, and get UploadPicture.
  virtual bool AcceptsPlanar() const { return false; }
  virtual RenderResult UploadPlanar(const PlanarPicture& picture, int mirror) {
    (void)picture;
    (void)mirror;
    return RenderResult::kNotAvailable;
  }

  // Present the shown picture again; nothing before the first present.
  virtual RenderResult Redraw() = 0;
  // shown_slot, last_upload, last_present := -1, drawing := 0 (before each clip).
  virtual void ResetFrames() = 0;
  virtual void SetSourceRect(const SourceRect& rect) = 0;
  // Where the last present put the picture in the window (owner thread): all of it when
  // filling, less with the picture's shape kept; empty before the first present.
  virtual PaneArea PictureArea() const { return {}; }
  virtual SourceRect GetSourceRect() const = 0;
  virtual int SurfaceWidth() const = 0;
  virtual int SurfaceHeight() const = 0;
  // The pane was resized; SDL gets no events for foreign windows.
  virtual void SetWindowSize(int width, int height) = 0;
  // 1 when the last device test failed (reset events, or the test hook below).
  virtual int IsDeviceLost() const = 0;
  virtual void ForceDeviceLost() = 0;
};

}  // namespace kavrin
