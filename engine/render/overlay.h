#pragma once
// Drawable items shown on top of the video. An overlay keeps only CPU data until it is first
// drawn; its textures are made, used and freed on the device's owner thread.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kavrin {

// Where the back buffer (video-surface pixels) lands in the current render target.
struct OverlayCanvas {
  SDL_Renderer* renderer = nullptr;
  float offset_x = 0, offset_y = 0;
  float scale_x = 1, scale_y = 1;  // target pixels per back-buffer pixel

  SDL_FPoint Map(float x, float y) const {
    return SDL_FPoint{offset_x + x * scale_x, offset_y + y * scale_y};
  }
};

struct PointF {
  float x = 0, y = 0;
};

class Overlay {
 public:
  Overlay(std::uint32_t colour, std::uint8_t alpha)
      : colour_((std::uint32_t(alpha) << 24) | (colour & 0xFFFFFFu)), alpha_(alpha) {}
  virtual ~Overlay() = default;
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;

  // Called by the store on the owner thread just before the overlay is deleted.
  virtual void Release() {}
  // Whether Release has device resources to free (decides where the overlay may be deleted).
  virtual bool HasDeviceResources() const { return false; }
  virtual void Draw(const OverlayCanvas& canvas) = 0;

  // (alpha << 24) | rgb: the alpha argument replaces the colour's own top byte.
  std::uint32_t colour() const { return colour_; }
  std::uint8_t alpha() const { return alpha_; }

 protected:
  SDL_Color SdlColour() const {
    return SDL_Color{std::uint8_t(colour_ >> 16), std::uint8_t(colour_ >> 8), std::uint8_t(colour_),
                     alpha_};
  }

 private:
  std::uint32_t colour_;
  std::uint8_t alpha_;
};

// Line-based overlays: a strip of points drawn with a width in back-buffer pixels.
class PolylineOverlay : public Overlay {
 public:
  PolylineOverlay(std::vector<PointF> points, bool closed, float width, std::uint32_t colour,
                  std::uint8_t alpha)
      : Overlay(colour, alpha), points_(std::move(points)), closed_(closed), width_(width) {}
  void Draw(const OverlayCanvas& canvas) override;
  // For a closed outline the first point comes again at the end.
  const std::vector<PointF>& points() const { return points_; }
  float width() const { return width_; }

 private:
  std::vector<PointF> points_;
  bool closed_;
  float width_;
};

class LineOverlay final : public PolylineOverlay {
 public:
  LineOverlay(float x1, float y1, float x2, float y2, float width, std::uint32_t colour,
              std::uint8_t alpha)
      : PolylineOverlay({{x1, y1}, {x2, y2}}, false, width, colour, alpha) {}
};

class RectangleOverlay final : public PolylineOverlay {
 public:
  RectangleOverlay(float left, float top, float right, float bottom, float width,
                   std::uint32_t colour, std::uint8_t alpha)
      : PolylineOverlay({{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}},
                        true, width, colour, alpha) {}
};

class PolygonOverlay final : public PolylineOverlay {
 public:
  // `points`: `count` pairs of integers; the outline is closed with the first point.
  PolygonOverlay(const int* points, int count, float width, std::uint32_t colour,
                 std::uint8_t alpha)
      : PolylineOverlay(Close(points, count), true, width, colour, alpha) {}

 private:
  static std::vector<PointF> Close(const int* points, int count);
};

class TextOverlay final : public Overlay {
 public:
  TextOverlay(std::string text, int left, int top, int right, int bottom, int font_height,
              std::uint32_t colour, std::string face_name, std::uint8_t alpha)
      : Overlay(colour, alpha),
        text_(std::move(text)),
        face_name_(std::move(face_name)),
        left_(left),
        top_(top),
        right_(right),
        bottom_(bottom),
        font_height_(font_height) {}
  ~TextOverlay() override { Release(); }
  void Release() override;
  bool HasDeviceResources() const override { return texture_ != nullptr; }
  void Draw(const OverlayCanvas& canvas) override;

 private:
  bool Rasterize(SDL_Renderer* renderer, int pixel_height);

  std::string text_;
  std::string face_name_;
  int left_, top_, right_, bottom_;
  int font_height_;
  SDL_Texture* texture_ = nullptr;
  SDL_Renderer* texture_owner_ = nullptr;
  int texture_height_ = 0;  // font pixel height the texture was made for
  bool failed_ = false;     // no font could be opened; do not retry every present
};

class BitmapOverlay final : public Overlay {
 public:
  // `pixels`: width × height 32-bit ARGB values, copied.
  BitmapOverlay(int x, int y, int width, int height, const std::uint32_t* pixels,
                std::uint8_t alpha);
  ~BitmapOverlay() override { Release(); }
  void Release() override;
  bool HasDeviceResources() const override { return texture_ != nullptr; }
  void Draw(const OverlayCanvas& canvas) override;

 private:
  int x_, y_, width_, height_;
  std::vector<std::uint32_t> pixels_;
  SDL_Texture* texture_ = nullptr;
  SDL_Renderer* texture_owner_ = nullptr;
};

// Fills the outline of `points` (back-buffer pixels) `width` wide, mitred at the joins of a
// closed outline so that translucent outlines are not blended twice at the corners.
void DrawThickPolyline(const OverlayCanvas& canvas, const std::vector<PointF>& points, bool closed,
                       float width, SDL_Color colour);

}  // namespace kavrin
