// The YUY2 packer must give exactly what the general converter gives for the same planes,
// at every width the vector loop and its tail split differently.
#include "engine/yuyv_pack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

namespace kavrin {
namespace {

// Planar 4:2:0 picture that owns its bytes. Strides are in bytes, and U and V share one.
struct Planes {
  int width, height, y_stride, c_stride;
  std::vector<std::uint8_t> y, u, v;
};

Planes RandomPlanes(int width, int height, int padding, unsigned seed) {
  // Chroma width rounds up before the padding is added: width 34 with padding 16 gives strides 50
  // and 33, width 5 without padding gives 5 and 3.
  Planes p{width, height, width + padding, (width + 1) / 2 + padding, {}, {}, {}};
  std::mt19937 rng(seed);
  auto fill = [&](std::vector<std::uint8_t>& plane, std::size_t n) {
    plane.resize(n);
    for (auto& b : plane) b = static_cast<std::uint8_t>(rng());
  };
  // Row padding gets random bytes too, so a packer that reads past the picture width shows up as a
  // difference.
  fill(p.y, static_cast<std::size_t>(p.y_stride) * height);
  // Chroma rows round up as well: a height of 3 needs 2 rows.
  fill(p.u, static_cast<std::size_t>(p.c_stride) * ((height + 1) / 2));
  fill(p.v, static_cast<std::size_t>(p.c_stride) * ((height + 1) / 2));
  return p;
}

std::vector<std::uint8_t> WithSwscale(const Planes& p, int dst_stride) {
  // Room for the converter's writes past the last row; trimmed afterwards.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(dst_stride) * p.height + 1024, 0xEE);
  // Source and target sizes are equal, so only the pixel format changes and no scaling blurs the
  // comparison.
  SwsContext* c = sws_getContext(p.width, p.height, AV_PIX_FMT_YUV420P, p.width, p.height,
                                 AV_PIX_FMT_YUYV422, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
  EXPECT_NE(c, nullptr);
  const std::uint8_t* src[4] = {p.y.data(), p.u.data(), p.v.data(), nullptr};
  const int src_stride[4] = {p.y_stride, p.c_stride, p.c_stride, 0};
  std::uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
  const int stride[4] = {dst_stride, 0, 0, 0};
  sws_scale(c, src, src_stride, 0, p.height, dst, stride);
  sws_freeContext(c);
  // Cutting the spare 1024 bytes makes the size equal to that of WithPacker's buffer.
  out.resize(static_cast<std::size_t>(dst_stride) * p.height);
  return out;
}

std::vector<std::uint8_t> WithPacker(const Planes& p, int dst_stride) {
  // This buffer has no spare room. The 0xEE fill is the marker by which the test sees whether row
  // padding was written.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(dst_stride) * p.height, 0xEE);
  PackYuv420ToYuyv(p.y.data(), p.y_stride, p.u.data(), p.c_stride, p.v.data(), p.c_stride, p.width,
                   p.height, out.data(), dst_stride);
  return out;
}

TEST(YuyvPack, MatchesTheGeneralConverterAtEveryWidthSplit) {
  // Width 30 never fills a vector step, 32 fills exactly one, 34 leaves a tail of 2 and 1000 is 31
  // steps plus 8. Height 3 covers a last row without a partner. All widths here are even; odd ones
  // have their own test below.
  struct Case {
    int width, height, padding;
  };
  // Widths around the 32-pixel vector step, recorder sizes, and padded source rows.
  const Case cases[] = {{2, 2, 0},       {30, 4, 0},      {32, 2, 0},    {34, 6, 16},
                        {62, 8, 0},      {64, 10, 32},    {96, 3, 0},    {640, 360, 0},
                        {1280, 720, 64}, {1920, 1080, 0}, {1000, 562, 8}};
  unsigned seed = 1;
  for (const Case& c : cases) {
    const Planes p = RandomPlanes(c.width, c.height, c.padding, seed++);
    // Two bytes per pixel, then 8 bytes of row padding that must stay untouched.
    const int dst_stride = c.width * 2 + 8;
    const auto expected = WithSwscale(p, dst_stride);
    const auto got = WithPacker(p, dst_stride);
    ASSERT_EQ(got.size(), expected.size());
    // The general converter may write past the picture; the packer never does.
    long first_diff = -1, padding_touched = -1;
    // The search ends at the first wrong picture byte, so padding in later rows is checked only
    // while the picture still matches.
    for (int row = 0; row < c.height && first_diff < 0; row++)
      for (int i = 0; i < dst_stride; i++) {
        const std::size_t at = static_cast<std::size_t>(row) * dst_stride + i;
        if (i < c.width * 2 && got[at] != expected[at]) {
          first_diff = static_cast<long>(at);
          break;
        }
        if (i >= c.width * 2 && got[at] != 0xEE && padding_touched < 0)
          padding_touched = static_cast<long>(at);
      }
    // The offset is turned back into a position: with width 2 the stride is 12, so offset 14 reads
    // as row 1 byte 2.
    EXPECT_EQ(first_diff, -1) << c.width << "x" << c.height << ": first difference at row "
                              << first_diff / dst_stride << " byte " << first_diff % dst_stride;
    EXPECT_EQ(padding_touched, -1) << c.width << "x" << c.height;
  }
}

TEST(YuyvPack, OddSizesUseTheLastChromaSampleAndRow) {
  // 5x3: the fifth pixel of a row pairs with chroma sample 2, the third row with chroma row 1.
  const Planes p = RandomPlanes(5, 3, 0, 99);
  // Without padding a row is exactly 10 bytes: Y0 U0 Y1 V0 Y2 U1 Y3 V1 Y4 U2.
  const int dst_stride = 5 * 2;
  const auto got = WithPacker(p, dst_stride);
  for (int row = 0; row < 3; row++) {
    const std::uint8_t* out = got.data() + row * dst_stride;
    // Rows 0 and 1 share chroma row 0; row 2 uses chroma row 1.
    const int c = row / 2;
    for (int x = 0; x < 5; x++) EXPECT_EQ(out[2 * x], p.y[row * p.y_stride + x]) << row << "," << x;
    for (int pair = 0; pair < 3; pair++)
      EXPECT_EQ(out[4 * pair + 1], p.u[c * p.c_stride + pair]) << row << "," << pair;
    // Only two V samples fit: the third would be byte 11, beyond the 10-byte row, while the third
    // U is byte 9.
    for (int pair = 0; pair < 2; pair++)
      EXPECT_EQ(out[4 * pair + 3], p.v[c * p.c_stride + pair]) << row << "," << pair;
  }
}

}  // namespace
}  // namespace kavrin
