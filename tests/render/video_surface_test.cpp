// Layout, black fill, picture copies and the YUY2 mirror of the CPU video surfaces.
#include "engine/render/video_surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kavrin {
namespace {

std::vector<std::uint16_t> Mirror(const std::vector<std::uint16_t>& units) {
  std::vector<std::uint16_t> out(units.size(), 0xDEAD);
  MirrorYuy2Row(reinterpret_cast<const std::uint8_t*>(units.data()),
                reinterpret_cast<std::uint8_t*>(out.data()), int(units.size()));
  return out;
}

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

// Halving: each output sample is the rounded mean of its 2 x 2 block, in the vector loop
// (16 samples at a time) and in the tail after it alike, whatever the row strides.
TEST(Halving, EachSampleIsTheRoundedMeanOfItsBlock) {
  struct Case {
    int width, height, src_stride, dst_stride;
  };
  for (const Case& c : {Case{2, 2, 2, 1}, Case{6, 4, 9, 5}, Case{32, 2, 32, 16},
                        Case{34, 6, 40, 20}, Case{100, 10, 128, 64}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    std::vector<std::uint8_t> src(std::size_t(c.src_stride) * c.height);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = std::uint8_t((i * 37 + i / 7) % 256);
    std::vector<std::uint8_t> dst(std::size_t(c.dst_stride) * (c.height / 2), 0xEE);
    HalvePlane(src.data(), c.src_stride, c.width, c.height, dst.data(), c.dst_stride);
    for (int y = 0; y < c.height / 2; ++y)
      for (int x = 0; x < c.dst_stride; ++x) {
        const std::uint8_t got = dst[std::size_t(y) * c.dst_stride + x];
        if (x >= c.width / 2) {
          ASSERT_EQ(got, 0xEE) << "written past the row at " << x << "," << y;
          continue;
        }
        auto at = [&](int xx, int yy) { return int(src[std::size_t(yy) * c.src_stride + xx]); };
        const int mean = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                          at(2 * x + 1, 2 * y + 1) + 2) /
                         4;
        ASSERT_EQ(int(got), mean) << x << "," << y;
      }
  }
}

TEST(Halving, PicturesWhoseSidesAreNotMultiplesOfFourAreLeftAlone) {
  std::vector<std::uint8_t> y(64 * 36, 80), u(32 * 18, 90), v(32 * 18, 100);
  PlanarPicture in;
  in.plane[0] = y.data();
  in.plane[1] = u.data();
  in.plane[2] = v.data();
  in.stride[0] = 64;
  in.stride[1] = in.stride[2] = 32;
  in.width = 64;
  in.height = 36;
  std::vector<std::uint8_t> store;
  PlanarPicture out;
  ASSERT_TRUE(HalvePicture(in, &store, &out));
  EXPECT_EQ(out.width, 32);
  EXPECT_EQ(out.height, 18);
  EXPECT_EQ(out.stride[0], 32);
  EXPECT_EQ(out.stride[1], 16);
  EXPECT_EQ(out.plane[1][0], 90);
  EXPECT_EQ(out.plane[2][16 * 9 - 1], 100);
  for (auto size : {std::pair{62, 36}, std::pair{64, 34}, std::pair{2, 4}}) {
    in.width = size.first;
    in.height = size.second;
    PlanarPicture untouched;
    EXPECT_FALSE(HalvePicture(in, &store, &untouched));
    EXPECT_EQ(untouched.width, 0);
  }
}

}  // namespace
}  // namespace kavrin
