/*
 * Turns overlay items into SDL draw calls, working in back-buffer pixels and converting to target
 * pixels through the canvas. Outlines are widened into triangles afresh on every draw. Text and
 * bitmaps keep a texture between draws and rebuild it when the renderer differs or, for text, when
 * the scaled font height changes. Release drops only the texture, so a later Draw can build it
 * again from the CPU data.
 */
#include "engine/render/overlay.h"

#include <algorithm>
#include <cmath>

#include "engine/render/font.h"

namespace kavrin {
namespace {

// Miters longer than this many half widths would reach far beyond a sharp corner.
constexpr float kMiterLimit = 4.0f;

struct Vec {
  float x, y;
};

// Unit vector at right angles to the segment: (0,0) to (10,0) gives (0,1). The two points must
// differ, or the division by a zero length yields NaN; DrawThickPolyline ensures this by dropping
// repeated neighbours.
Vec Normal(PointF a, PointF b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  return Vec{-dy / len, dx / len};
}

// The corners must run round the quad in order, because both triangles share the diagonal from a0
// to b1.
void PushQuad(std::vector<SDL_Vertex>* out, const OverlayCanvas& c, PointF a0, PointF a1, PointF b1,
              PointF b0, SDL_Color colour) {
  const PointF corners[6] = {a0, a1, b1, a0, b1, b0};
  for (const PointF& p : corners) {
    SDL_Vertex v{};
    v.position = c.Map(p.x, p.y);
    v.color = colour;
    out->push_back(v);
  }
}

PointF Offset(PointF p, Vec n, float d) { return PointF{p.x + n.x * d, p.y + n.y * d}; }

}  // namespace

void DrawThickPolyline(const OverlayCanvas& canvas, const std::vector<PointF>& points, bool closed,
                       float width, SDL_Color colour) {
  std::vector<PointF> v;
  for (const PointF& p : points) {
    if (v.empty() || p.x != v.back().x || p.y != v.back().y) v.push_back(p);
  }
  // The wrap-around indexing below supplies the closing edge, so the repeated first point has to
  // go: a rectangle's five points become four.
  if (closed && v.size() > 1 && v.front().x == v.back().x && v.front().y == v.back().y) {
    v.pop_back();
  }
  if (v.size() < 2) return;

  // At least one target pixel wide, however far the back buffer is scaled down.
  const float min_scale = std::max(1e-6f, std::min(canvas.scale_x, canvas.scale_y));
  // With width 1 and scale 0.25, half becomes 0.5 / 0.25 = 2, so the line is 4 back-buffer pixels
  // wide and exactly 1 target pixel.
  const float half = std::max(width * 0.5f, 0.5f / min_scale);
  const std::size_t n = v.size();
  std::vector<SDL_Vertex> tris;

  // Mitring is all or nothing: one unsuitable corner sends the whole outline to the separate quads
  // below.
  bool mitred = closed && n >= 3;
  std::vector<PointF> outer(n), inner(n);
  if (mitred) {
    for (std::size_t i = 0; i < n && mitred; ++i) {
      const Vec in = Normal(v[(i + n - 1) % n], v[i]);
      const Vec out = Normal(v[i], v[(i + 1) % n]);
      Vec m{in.x + out.x, in.y + out.y};
      const float len = std::sqrt(m.x * m.x + m.y * m.y);
      // The normals cancel out where the path doubles back on itself, leaving no mitre direction
      // to normalise.
      if (len < 1e-4f) {
        mitred = false;
        break;
      }
      m = Vec{m.x / len, m.y / len};
      const float cosine = m.x * out.x + m.y * out.y;
      // The cosine of half the turn shrinks as the corner sharpens; below 0.25, a corner of
      // roughly 29 degrees or less, the mitre would exceed the limit.
      if (cosine < 1.0f / kMiterLimit) {
        mitred = false;
        break;
      }
      // Dividing by the cosine keeps the edges parallel at full width: a right angle has cosine
      // 0.707, so half 2 moves the corner 2.83 along the diagonal, or 2 in x and in y. Which of
      // the two sides lies outside depends on the winding.
      outer[i] = Offset(v[i], m, half / cosine);
      inner[i] = Offset(v[i], m, -half / cosine);
    }
  }
  if (mitred) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = (i + 1) % n;
      PushQuad(&tris, canvas, outer[i], outer[j], inner[j], inner[i], colour);
    }
  } else {
    const std::size_t segments = closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
      const PointF a = v[i], b = v[(i + 1) % n];
      const Vec nrm = Normal(a, b);
      PushQuad(&tris, canvas, Offset(a, nrm, half), Offset(b, nrm, half), Offset(b, nrm, -half),
               Offset(a, nrm, -half), colour);
    }
  }
  // Without a texture the vertex colours are used as they are, and the renderer's current draw
  // blend mode decides how their alpha is applied.
  SDL_RenderGeometry(canvas.renderer, nullptr, tris.data(), int(tris.size()), nullptr, 0);
}

void PolylineOverlay::Draw(const OverlayCanvas& canvas) {
  DrawThickPolyline(canvas, points_, closed_, width_, SdlColour());
}

std::vector<PointF> PolygonOverlay::Close(const int* points, int count) {
  std::vector<PointF> out;
  if (points == nullptr || count <= 0) return out;
  out.reserve(std::size_t(count) + 1);
  for (int i = 0; i < count; ++i)
    out.push_back(PointF{float(points[2 * i]), float(points[2 * i + 1])});
  out.push_back(out.front());
  return out;
}

// Clearing the pointer makes a second call harmless; the destructor calls this again after the
// store has done so.
void TextOverlay::Release() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  texture_owner_ = nullptr;
}

bool TextOverlay::Rasterize(SDL_Renderer* renderer, int pixel_height) {
  Release();
  SDL_Surface* surface = nullptr;
  {
    // The lock spans opening, using and closing the font, and ends before the texture work, which
    // needs only the surface.
    FontLock hold;
    if (!hold.ok()) return false;
    TTF_Font* font = OpenBoldFont(face_name_, pixel_height);
    if (font == nullptr) return false;
    surface = TTF_RenderUTF8_Blended_Wrapped(font, text_.c_str(), SDL_Color{255, 255, 255, 255}, 0);
    TTF_CloseFont(font);
  }
  if (surface == nullptr) return false;
  texture_ = SDL_CreateTextureFromSurface(renderer, surface);
  SDL_FreeSurface(surface);
  if (texture_ == nullptr) return false;
  const SDL_Color c = SdlColour();
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
  // The glyphs were rendered white, so multiplying by the overlay's colour gives exactly that
  // colour.
  SDL_SetTextureColorMod(texture_, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(texture_, c.a);
  texture_owner_ = renderer;
  texture_height_ = pixel_height;
  return true;
}

void TextOverlay::Draw(const OverlayCanvas& canvas) {
  if (text_.empty() || failed_ || right_ <= left_ || bottom_ <= top_) return;
  // Glyphs are made at the target's scale so that they stay sharp in a small pane.
  const int pixel_height = std::max(1, int(std::lround(font_height_ * canvas.scale_y)));
  if (texture_ == nullptr || texture_owner_ != canvas.renderer || texture_height_ != pixel_height) {
    if (!Rasterize(canvas.renderer, pixel_height)) {
      // Any failure in Rasterize lands here, including a failed texture creation, and nothing
      // resets the flag afterwards.
      failed_ = true;
      return;
    }
  }
  int tw = 0, th = 0;
  SDL_QueryTexture(texture_, nullptr, nullptr, &tw, &th);
  // A back buffer stretched unevenly stretches its text the same way.
  const float stretch = canvas.scale_y > 0 ? canvas.scale_x / canvas.scale_y : 1.0f;
  const float clip_w = (right_ - left_) * canvas.scale_x;
  const float clip_h = (bottom_ - top_) * canvas.scale_y;
  // Text that overruns the box is cut off, not shrunk. The width limit is converted to texture
  // pixels: a box 100 wide at scales 0.5 and 0.25 has clip_w 50 and stretch 2, so 25 columns are
  // taken and drawn 50 wide.
  SDL_Rect src{0, 0, std::min(tw, int(clip_w / stretch)), std::min(th, int(clip_h))};
  if (src.w <= 0 || src.h <= 0) return;
  const SDL_FPoint at = canvas.Map(float(left_), float(top_));
  const SDL_FRect dst{at.x, at.y, src.w * stretch, float(src.h)};
  SDL_RenderCopyF(canvas.renderer, texture_, &src, &dst);
}

// `pixels` must hold width * height values, and neither side may be negative.
BitmapOverlay::BitmapOverlay(int x, int y, int width, int height, const std::uint32_t* pixels,
                             std::uint8_t alpha)
    : Overlay(0xFFFFFFu, alpha),
      x_(x),
      y_(y),
      width_(width),
      height_(height),
      pixels_(pixels, pixels + std::size_t(width) * height) {}

void BitmapOverlay::Release() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  texture_owner_ = nullptr;
}

void BitmapOverlay::Draw(const OverlayCanvas& canvas) {
  if (texture_ == nullptr || texture_owner_ != canvas.renderer) {
    Release();
    texture_ = SDL_CreateTexture(canvas.renderer, SDL_PIXELFORMAT_ARGB8888,
                                 SDL_TEXTUREACCESS_STATIC, width_, height_);
    // Unlike text, a failed creation is tried again at the next draw.
    if (texture_ == nullptr) return;
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), width_ * 4);
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(texture_, alpha());
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
    texture_owner_ = canvas.renderer;
  }
  const SDL_FPoint a = canvas.Map(float(x_), float(y_));
  const SDL_FPoint b = canvas.Map(float(x_ + width_), float(y_ + height_));
  const SDL_FRect dst{a.x, a.y, b.x - a.x, b.y - a.y};
  SDL_RenderCopyF(canvas.renderer, texture_, nullptr, &dst);
}

}  // namespace kavrin
