#pragma once
// Small pictures for the defog tests, built as the 32-bit bitmaps the players capture.
#include <cstdint>
#include <functional>

#include "defog/defog_filter.h"
#include "defog_reference.h"

namespace kavrin::test {

struct Bgra {
  std::uint8_t b, g, r, a;
};

// A 32-bit top-down bitmap; `extra_stride` pads every row by that many bytes of junk.
inline DibBitmap MakeBitmap32(int w, int h, const std::function<Bgra(int, int)>& pixel,
                              int extra_stride = 0) {
  DibBitmap bm;
  bm.width = w;
  bm.height = h;
  bm.bits_per_pixel = 32;
  bm.stride = w * 4 + extra_stride;
  bm.bits.assign(size_t(bm.stride) * h, 0xCD);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Bgra p = pixel(x, y);
      std::uint8_t* d = bm.bits.data() + size_t(y) * bm.stride + size_t(x) * 4;
      d[0] = p.b;
      d[1] = p.g;
      d[2] = p.r;
      d[3] = p.a;
    }
  return bm;
}

// A hazy-looking test scene: gradients, a bright block with hard edges and fine noise, so every
// blur scale and strong levels matter. Alpha is noise too, to show it is ignored.
inline Bgra Scene(int x, int y) {
  std::uint32_t n = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
  n = (n ^ (n >> 13)) * 1274126177u;
  const int noise = int(n >> 24) % 41 - 20;
  const bool block = (x / 7 + y / 5) % 4 == 0;
  auto clip = [](int v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
  return {clip(90 + x % 50 + noise), clip(block ? 230 + noise / 4 : 110 + (y * 3) % 60 + noise),
          clip(140 - (x + y) % 70 + noise), std::uint8_t(n >> 8)};
}

inline RefPicture ToRefPicture(const DibBitmap& bm) {
  RefPicture p;
  p.width = bm.width;
  p.height = bm.height;
  p.channels = bm.bits_per_pixel / 8;
  for (int y = 0; y < bm.height; ++y)
    p.bytes.insert(p.bytes.end(), bm.bits.begin() + size_t(y) * bm.stride,
                   bm.bits.begin() + size_t(y) * bm.stride + size_t(bm.width) * p.channels);
  return p;
}

// The whole path of the defog window: captured bitmap -> image -> filter -> 24-bit bitmap.
inline DibBitmap DefogBitmap(const DibBitmap& captured, double level, DefogInfo* info = nullptr) {
  return ImageToBitmap(DefogImage(BitmapToImage(captured), level, info));
}

inline const std::uint8_t* Pixel(const DibBitmap& bm, int x, int y) {
  return bm.bits.data() + size_t(y) * bm.stride + size_t(x) * (bm.bits_per_pixel / 8);
}

}  // namespace kavrin::test
