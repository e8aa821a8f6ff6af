/*
 * Makes pixel buffers for the renderer to show and reads its output back for comparison. The
 * builders ask a callback for the colour of a pixel or pixel pair; Shown and Picture capture the
 * renderer's display or picture into an Image, whose All compares a rectangle with one expected
 * colour. Rectangles are half-open, so x1 and y1 are excluded.
 */
#pragma once
// Pictures in the surface formats and pixel probes for the renderer tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <vector>

#include "engine/render/sdl_renderer.h"

namespace kavrin::test {

// Channels are int, so Near can subtract them without wrapping; == is exact.
struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Within `tol` per channel: YUV conversions round differently between code paths.
inline bool Near(Rgb a, Rgb b, int tol = 6) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};

struct Yuv {
  std::uint8_t y, u, v;
};
// Limited-range BT.601 values (SDL uses BT.601 for pictures up to 576 rows).
constexpr Yuv kRedYuv{81, 90, 240};
// Green by the BT.601 formula: Y = 16 + 219 × 0.587, about 145, with U and V below the neutral
// 128.
constexpr Yuv kGreenYuv{145, 54, 34};
constexpr Yuv kBlueYuv{41, 240, 110};

// Channels must lie in 0 to 255, or their bits spill into a neighbour; kRed gives 0xFFFF0000.
inline std::uint32_t Argb(Rgb c) {
  return 0xFF000000u | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | std::uint32_t(c.b);
}

// 32-bit pictures, tightly packed, from a colour per pixel.
inline std::vector<std::uint8_t> Bgra(int w, int h, const std::function<Rgb(int, int)>& at) {
  std::vector<std::uint8_t> out(std::size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = at(x, y);
      std::uint8_t* p = &out[(std::size_t(y) * w + x) * 4];
      p[0] = std::uint8_t(c.b);
      p[1] = std::uint8_t(c.g);
      p[2] = std::uint8_t(c.r);
      p[3] = 0xFF;
    }
  }
  return out;
}

// YUY2 from a colour per pixel pair.
inline std::vector<std::uint8_t> Yuy2(int w, int h, const std::function<Yuv(int, int)>& at) {
  std::vector<std::uint8_t> out(std::size_t(w) * h * 2);
  for (int y = 0; y < h; ++y) {
    // One step writes four bytes for two pixels, so w must be even; both pixels share the luma, U
    // and V returned for the left one.
    for (int x = 0; x < w; x += 2) {
      const Yuv c = at(x, y);
      std::uint8_t* p = &out[(std::size_t(y) * w + x) * 2];
      p[0] = c.y;
      p[1] = c.u;
      p[2] = c.y;
      p[3] = c.v;
    }
  }
  return out;
}

inline std::vector<std::uint8_t> UniformYuy2(int w, int h, Yuv c) {
  return Yuy2(w, h, [c](int, int) { return c; });
}
inline std::vector<std::uint8_t> UniformBgra(int w, int h, Rgb c) {
  return Bgra(w, h, [c](int, int) { return c; });
}

// A 32-bit 0xAARRGGBB buffer with its geometry.
struct Image {
  int width = 0, height = 0, stride = 0;
  std::vector<std::uint8_t> bytes;

  // Bytes lie as B, G, R, A. There is no bounds check here; All makes its own before calling.
  Rgb At(int x, int y) const {
    const std::uint8_t* p = &bytes[std::size_t(y) * stride + std::size_t(x) * 4];
    return Rgb{p[2], p[1], p[0]};
  }
  // Every pixel of the rectangle is near `c`; reports the first that is not.
  ::testing::AssertionResult All(int x0, int y0, int x1, int y1, Rgb c, int tol = 6) const {
    // The near edges are not checked, so x0 and y0 must not be negative; an empty rectangle within
    // the image succeeds.
    if (bytes.size() < std::size_t(stride) * height || x1 > width || y1 > height) {
      return ::testing::AssertionFailure() << "no image of " << x1 << "x" << y1;
    }
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (!Near(At(x, y), c, tol)) {
          return ::testing::AssertionFailure()
                 << "pixel (" << x << ", " << y << ") is " << At(x, y) << ", expected " << c;
        }
      }
    }
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult All(Rgb c, int tol = 6) const {
    return All(0, 0, width, height, c, tol);
  }
};

inline Image Shown(SdlRenderer& r) {
  Image img;
  // A null buffer asks for the geometry alone; the stride and height it returns size the buffer
  // for the second call.
  EXPECT_EQ(r.CaptureDisplay(nullptr, &img.width, &img.height, &img.stride), RenderResult::kOk);
  img.bytes.assign(std::size_t(img.stride) * img.height, 0);
  EXPECT_EQ(r.CaptureDisplay(img.bytes.data(), &img.width, &img.height, &img.stride),
            RenderResult::kOk);
  return img;
}

inline Image Picture(SdlRenderer& r) {
  Image img;
  std::unique_ptr<std::uint8_t[]> pixels;
  EXPECT_EQ(r.CapturePicture(&pixels, &img.width, &img.height, &img.stride), RenderResult::kOk);
  // Without pixels, bytes stays empty and a later probe of a non-empty rectangle fails in All
  // instead of indexing into nothing.
  if (pixels) img.bytes.assign(pixels.get(), pixels.get() + std::size_t(img.stride) * img.height);
  return img;
}

}  // namespace kavrin::test
