// Layout, black fill, picture copies and the YUY2 mirror of the CPU video surfaces.
#include "engine/render/video_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kavrin {
namespace {

// Runs MirrorYuy2Row on whole 16-bit units, where a unit is one pixel's luma byte plus one chroma
// byte and the unit count is the width. The output starts as 0xDEAD, so a unit the function leaves
// unwritten breaks the comparison.
std::vector<std::uint16_t> Mirror(const std::vector<std::uint16_t>& units) {
  std::vector<std::uint16_t> out(units.size(), 0xDEAD);
  MirrorYuy2Row(reinterpret_cast<const std::uint8_t*>(units.data()),
                reinterpret_cast<std::uint8_t*>(out.data()), int(units.size()));
  return out;
}

// With an even width w, units i and w - i are both even or both odd, so U stays in even units and
// V in odd ones. Unit 0 has no partner at w, hence w - 2. For width 4 the sources are units 2, 3,
// 2, 1, giving c, d, c, b, and a drops out; for width 2 they are 0 and 1, so the row is unchanged.
TEST(Yuy2Mirror, UnitZeroTakesWidthMinusTwoAndUnitITakesWidthMinusI) {
  const std::uint16_t a = 0x1111, b = 0x2222, c = 0x3333, d = 0x4444, e = 0x5555, f = 0x6666;
  EXPECT_EQ(Mirror({a, b, c, d}), (std::vector<std::uint16_t>{c, d, c, b}));
  EXPECT_EQ(Mirror({a, b, c, d, e, f}), (std::vector<std::uint16_t>{e, f, e, d, c, b}));
  EXPECT_EQ(Mirror({a, b}), (std::vector<std::uint16_t>{a, b}));
}

TEST(Yuy2Mirror, WorksOnUnalignedBuffers) {
  // Decoder buffers carry no alignment promise; the row is read and written bytewise.
  std::uint8_t src[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  std::uint8_t dst[9] = {};
  MirrorYuy2Row(src + 1, dst + 1, 4);  // units 0x0201 0x0403 0x0605 0x0807
  // Source units 2, 3, 2, 1 again, with the two bytes inside a unit kept in order: 5 6, 7 8, 5 6,
  // 3 4.
  const std::uint8_t expected[8] = {5, 6, 7, 8, 5, 6, 3, 4};
  EXPECT_EQ(std::memcmp(dst + 1, expected, 8), 0);
}

struct LayoutCase {
  std::uint32_t format;
  int width, height;
  RenderResult result;
  int pitch;
  std::size_t bytes;
};

TEST(SurfaceLayout, SizesPitchesAndRefusals) {
  const LayoutCase cases[] = {
      {FMT_A8R8G8B8, 1920, 1080, RenderResult::kOk, 7680, 7680u * 1080},
      {FMT_X8R8G8B8, 3, 2, RenderResult::kOk, 32, 64},
      {FMT_R5G6B5, 1000, 4, RenderResult::kOk, 2016, 2016u * 4},
      {FMT_X1R5G5B5, 17, 1, RenderResult::kOk, 64, 64},
      {FMT_YUY2, 1920, 1080, RenderResult::kOk, 3840, 3840u * 1080},
      {FMT_UYVY, 10, 3, RenderResult::kOk, 32, 96},
      {FMT_NV12, 40, 6, RenderResult::kOk, 64, 64u * 9},
      {FMT_YV12, 40, 6, RenderResult::kOk, 64, 64u * 9},
      {FMT_YUY2, 7, 2, RenderResult::kInvalidCall, 0, 0},  // chroma pairs need an even width
      {FMT_NV12, 8, 3, RenderResult::kInvalidCall, 0, 0},  // and 4:2:0 an even height
      {FMT_A8R8G8B8, 0, 10, RenderResult::kInvalidCall, 0, 0},
      {FMT_A8R8G8B8, 10, -1, RenderResult::kInvalidCall, 0, 0},
      {FMT_A8R8G8B8, kMaxSurfaceSide + 1, 1, RenderResult::kInvalidCall, 0, 0},
      {MakeFourCC('I', '4', '2', '0'), 16, 16, RenderResult::kInvalidCall, 0, 0},
  };
  for (const LayoutCase& c : cases) {
    SurfaceLayout l;
    SCOPED_TRACE(testing::Message()
                 << std::hex << c.format << std::dec << " " << c.width << "x" << c.height);
    ASSERT_EQ(DescribeSurface(c.format, c.width, c.height, &l), c.result);
    if (c.result != RenderResult::kOk) continue;
    EXPECT_EQ(l.pitch, c.pitch);
    EXPECT_EQ(l.bytes, c.bytes);
  }
}

TEST(SurfaceBlack, IsBlackInEachEncoding) {
  struct Case {
    std::uint32_t format;
    std::vector<std::uint8_t> first_bytes;
  };
  const Case cases[] = {
      {FMT_A8R8G8B8, {0, 0, 0, 0xFF, 0, 0, 0, 0xFF}},
      {FMT_X8R8G8B8, {0, 0, 0, 0}},
      {FMT_YUY2, {16, 128, 16, 128}},
      {FMT_UYVY, {128, 16, 128, 16}},
      {FMT_NV12, {16, 16, 16, 16}},
  };
  for (const Case& c : cases) {
    SurfaceLayout l;
    ASSERT_EQ(DescribeSurface(c.format, 4, 2, &l), RenderResult::kOk);
    std::vector<std::uint8_t> bits(l.bytes, 0xAB);
    FillBlack(l, bits.data());
    EXPECT_EQ(std::vector<std::uint8_t>(bits.begin(), bits.begin() + c.first_bytes.size()),
              c.first_bytes)
        << std::hex << c.format;
    if (c.format == FMT_NV12) {
      EXPECT_EQ(bits[std::size_t(l.pitch) * 2], 128);  // chroma plane
    }
  }
}

TEST(SurfaceCopy, RowsLandAtThePitchAndPaddingIsNotWritten) {
  SurfaceLayout l;
  ASSERT_EQ(DescribeSurface(FMT_R5G6B5, 5, 3, &l),
            RenderResult::kOk);  // 10-byte rows, 32-byte pitch
  std::vector<std::uint8_t> picture(10 * 3);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = std::uint8_t(i + 1);
  std::vector<std::uint8_t> bits(l.bytes, 0xEE);
  ASSERT_EQ(CopyPicture(l, bits.data(), picture.data(), nullptr, nullptr, 1), RenderResult::kOk);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 10; ++x) EXPECT_EQ(bits[y * 32 + x], picture[y * 10 + x]);  // unmirrored
    for (int x = 10; x < 32; ++x) EXPECT_EQ(bits[y * 32 + x], 0xEE);
  }
}

TEST(SurfaceCopy, PlanarFormatsTakeTheirChromaPlanesInOrder) {
  // NV12: luma then interleaved chroma from plane 2. YV12: luma, then plane 2 (V) and
  // plane 1 (U) at half the pitch.
  SurfaceLayout nv12, yv12;
  ASSERT_EQ(DescribeSurface(FMT_NV12, 4, 2, &nv12), RenderResult::kOk);
  ASSERT_EQ(DescribeSurface(FMT_YV12, 4, 2, &yv12), RenderResult::kOk);
  const std::uint8_t luma[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::uint8_t uv[4] = {10, 20, 11, 21};
  const std::uint8_t u[2] = {30, 31}, v[2] = {40, 41};

  std::vector<std::uint8_t> bits(nv12.bytes, 0);
  ASSERT_EQ(CopyPicture(nv12, bits.data(), luma, nullptr, uv, 0), RenderResult::kOk);
  EXPECT_EQ(bits[0], 1);
  EXPECT_EQ(bits[32 + 3], 8);
  EXPECT_EQ(bits[64 + 0], 10);
  EXPECT_EQ(bits[64 + 3], 21);

  bits.assign(yv12.bytes, 0);
  ASSERT_EQ(CopyPicture(yv12, bits.data(), luma, u, v, 0), RenderResult::kOk);
  EXPECT_EQ(bits[64 + 0], 40);  // V plane first
  EXPECT_EQ(bits[64 + 1], 41);
  EXPECT_EQ(bits[64 + 16], 30);  // then U, one half-pitch row later
  EXPECT_EQ(bits[64 + 17], 31);
}

TEST(SurfaceCopy, MissingPlanesAreRefused) {
  SurfaceLayout nv12, yv12, argb;
  ASSERT_EQ(DescribeSurface(FMT_NV12, 4, 2, &nv12), RenderResult::kOk);
  ASSERT_EQ(DescribeSurface(FMT_YV12, 4, 2, &yv12), RenderResult::kOk);
  ASSERT_EQ(DescribeSurface(FMT_A8R8G8B8, 4, 2, &argb), RenderResult::kOk);
  std::vector<std::uint8_t> bits(64 * 4), plane(64);
  EXPECT_EQ(CopyPicture(argb, bits.data(), nullptr, nullptr, nullptr, 0),
            RenderResult::kNullPointer);
  EXPECT_EQ(CopyPicture(nv12, bits.data(), plane.data(), plane.data(), nullptr, 0),
            RenderResult::kNullPointer);
  EXPECT_EQ(CopyPicture(yv12, bits.data(), plane.data(), nullptr, plane.data(), 0),
            RenderResult::kNullPointer);
  EXPECT_EQ(CopyPicture(yv12, bits.data(), plane.data(), plane.data(), nullptr, 0),
            RenderResult::kNullPointer);
}

// Shrinking: each output sample is the mean of the 2 x 2 source block around its centre (the
// two rows rounded first, then the two columns), along an axis where the centre falls on a
// source sample that sample alone (odd whole ratios), in the vector loops (16 columns at a
// time, rows and the columns of whole ratios) and in the tail alike, whatever the
// strides and the ratio; nothing is written past a row.
TEST(Shrinking, EachSampleIsTheMeanOfTheBlockAroundItsCentre) {
  struct Case {
    int width, height, src_stride, out_w, out_h, dst_stride;
  };
  for (const Case& c :
       {Case{4, 4, 4, 2, 2, 2}, Case{6, 4, 9, 2, 2, 5}, Case{34, 6, 40, 17, 3, 20},
        Case{100, 10, 128, 33, 5, 64}, Case{48, 2, 48, 16, 1, 16}, Case{1, 1, 1, 1, 1, 4},
        Case{37, 9, 37, 24, 6, 30}, Case{96, 27, 100, 32, 9, 40}, Case{75, 25, 80, 15, 5, 16},
        Case{96, 8, 96, 32, 4, 32}, Case{40, 27, 40, 20, 9, 24}, Case{150, 9, 161, 50, 3, 56},
        Case{130, 4, 131, 65, 2, 72}, Case{260, 8, 270, 65, 2, 72}, Case{198, 12, 200, 33, 2, 40},
        Case{400, 5, 400, 80, 1, 80}, Case{119, 7, 120, 17, 1, 17},
        Case{136, 16, 136, 17, 2, 24}}) {
    SCOPED_TRACE(testing::Message()
                 << c.width << "x" << c.height << " to " << c.out_w << "x" << c.out_h);
    std::vector<std::uint8_t> src(std::size_t(c.src_stride) * c.height);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = std::uint8_t((i * 37 + i / 7) % 256);
    std::vector<std::uint8_t> dst(std::size_t(c.dst_stride) * c.out_h, 0xEE);
    ShrinkScratch scratch;
    ShrinkPlane(src.data(), c.src_stride, c.width, c.height, dst.data(), c.dst_stride, c.out_w,
                c.out_h, &scratch);
    // The source samples whose centres lie either side of the output's centre; one sample
    // twice when the centre is on it.
    auto on_sample = [](int i, int in, int out) {
      const double centre = (i + 0.5) * in / out - 0.5;
      return centre == std::floor(centre);
    };
    auto first = [&](int i, int in, int out) {
      const double centre = (i + 0.5) * in / out - 0.5;
      if (on_sample(i, in, out)) return int(centre);
      return std::clamp(int(std::floor(centre)), 0, std::max(0, in - 2));
    };
    for (int y = 0; y < c.out_h; ++y)
      for (int x = 0; x < c.dst_stride; ++x) {
        const std::uint8_t got = dst[std::size_t(y) * c.dst_stride + x];
        if (x >= c.out_w) {
          ASSERT_EQ(got, 0xEE) << "written past the row at " << x << "," << y;
          continue;
        }
        const int x0 = first(x, c.width, c.out_w), y0 = first(y, c.height, c.out_h);
        const int x1 = on_sample(x, c.width, c.out_w) ? x0 : std::min(x0 + 1, c.width - 1);
        const int y1 = on_sample(y, c.height, c.out_h) ? y0 : std::min(y0 + 1, c.height - 1);
        auto at = [&](int xx, int yy) { return int(src[std::size_t(yy) * c.src_stride + xx]); };
        auto rows = [&](int xx) { return (at(xx, y0) + at(xx, y1) + 1) / 2; };
        ASSERT_EQ(int(got), (rows(x0) + rows(x1) + 1) / 2) << x << "," << y;
      }
  }
}

// A part of a picture: each plane shrunk from its own part (chroma pairs from the even
// corner), rows padded to 32 bytes; parts that do not fit, or start at odd samples, refused.
TEST(Shrinking, PartsOfAPictureKeepTheirPlanesApart) {
  const int w = 64, h = 36;
  std::vector<std::uint8_t> y(w * h), u(32 * 18), v(32 * 18);
  // Left half and right half of each plane differ; the part below is all in the right half.
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) y[r * w + x] = x < 32 ? 20 : 200;
  for (int r = 0; r < 18; ++r)
    for (int x = 0; x < 32; ++x) {
      u[r * 32 + x] = x < 16 ? 30 : 110;
      v[r * 32 + x] = x < 16 ? 40 : 160;
    }
  PlanarPicture in;
  in.plane[0] = y.data();
  in.plane[1] = u.data();
  in.plane[2] = v.data();
  in.stride[0] = w;
  in.stride[1] = in.stride[2] = 32;
  in.width = w;
  in.height = h;
  std::vector<std::uint8_t> store;
  ShrinkScratch scratch;
  PlanarPicture out;
  ASSERT_TRUE(ShrinkPicture(in, 32, 8, 32, 24, 11, 7, &store, &out, &scratch));
  EXPECT_EQ(out.width, 11);
  EXPECT_EQ(out.height, 7);
  EXPECT_EQ(out.stride[0], 32);
  EXPECT_EQ(out.stride[1], 32);
  for (int r = 0; r < 7; ++r)
    for (int x = 0; x < 11; ++x) ASSERT_EQ(out.plane[0][r * out.stride[0] + x], 200);
  for (int r = 0; r < 4; ++r)
    for (int x = 0; x < 6; ++x) {
      ASSERT_EQ(out.plane[1][r * out.stride[1] + x], 110);
      ASSERT_EQ(out.plane[2][r * out.stride[2] + x], 160);
    }
  struct Bad {
    int x, y, width, height;
  };
  for (const Bad& b :
       {Bad{1, 0, 8, 8}, Bad{0, 3, 8, 8}, Bad{60, 0, 8, 8}, Bad{0, 30, 8, 8}, Bad{0, 0, 0, 8}}) {
    PlanarPicture untouched;
    EXPECT_FALSE(
        ShrinkPicture(in, b.x, b.y, b.width, b.height, 4, 4, &store, &untouched, &scratch));
    EXPECT_EQ(untouched.width, 0);
  }
}

}  // namespace
}  // namespace kavrin
