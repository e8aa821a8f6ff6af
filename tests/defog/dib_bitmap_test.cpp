/*
 * Checks the conversions between device-independent bitmaps, whose rows may carry padding, and
 * OpenCV images. One group of tests turns bitmaps of several depths into tightly packed images,
 * the other turns byte and float images back into bitmaps with padded rows. In both directions
 * input that cannot be converted must come back as an empty object, which is how callers learn of
 * a failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <opencv2/core.hpp>

#include "defog/defog_filter.h"
#include "defog_fixtures.h"

namespace kavrin {
namespace {

// Checks nothing, so the tests can also build bitmaps whose stride, depth or byte count do not fit
// together.
DibBitmap Bitmap(int w, int h, int bpp, int stride, std::vector<std::uint8_t> bits) {
  DibBitmap bm;
  bm.width = w;
  bm.height = h;
  bm.bits_per_pixel = bpp;
  bm.stride = stride;
  bm.bits = std::move(bits);
  return bm;
}

// Rows are counted in bits and rounded up to whole groups of 32. So 33 pixels of 1 bit need two
// groups, 8 bytes, and 3 pixels of 24 bits need 9 bytes, padded to 12.
TEST(DibStride, PadsRowsToFourBytes) {
  EXPECT_EQ(DibStride(1, 24), 4);
  EXPECT_EQ(DibStride(3, 24), 12);
  EXPECT_EQ(DibStride(4, 24), 12);
  EXPECT_EQ(DibStride(5, 8), 8);
  EXPECT_EQ(DibStride(7, 32), 28);
  EXPECT_EQ(DibStride(33, 1), 8);
}

TEST(BitmapToImage, CopiesRowsAndSkipsTheirPadding) {
  struct Case {
    const char* name;
    DibBitmap bitmap;
    int type;
    std::vector<std::uint8_t> packed;  // expected image bytes, row after row
  };
  // In the 1-bit case each set bit becomes 255. The first row is 10 pixels wide: 0xA0 is 10100000
  // and supplies eight of them, and the top two bits of 0x40, 0 and 1, supply the last two.
  const Case cases[] = {
      {"32-bit, 2 junk bytes after each row",
       Bitmap(2, 2, 32, 10,
              {1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE, 9, 10, 11, 12, 13, 14, 15, 16, 0xEE, 0xEE}),
       CV_8UC4,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {"24-bit, rows padded to 4 bytes",
       Bitmap(1, 3, 24, 4, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}),
       CV_8UC3,
       {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"8-bit", Bitmap(3, 2, 8, 4, {1, 2, 3, 0, 4, 5, 6, 0}), CV_8UC1, {1, 2, 3, 4, 5, 6}},
      {"16-bit: two bytes, two channels", Bitmap(1, 1, 16, 4, {7, 9, 0, 0}), CV_8UC2, {7, 9}},
      {"1-bit, most significant bit first",
       Bitmap(10, 2, 1, 4, {0xA0, 0x40, 0, 0, 0x01, 0x80, 0, 0}),
       CV_8UC1,
       {255, 0, 255, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 255, 255, 0}},
      {"last row needs no padding",
       Bitmap(1, 2, 24, 4, {1, 2, 3, 0, 4, 5, 6}),
       CV_8UC3,
       {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const cv::Mat image = BitmapToImage(c.bitmap);
    ASSERT_EQ(image.type(), c.type);
    ASSERT_EQ(image.cols, c.bitmap.width);
    ASSERT_EQ(image.rows, c.bitmap.height);
    // The comparison below reads the pixels as one flat run, which is right only if no gaps lie
    // between rows.
    ASSERT_TRUE(image.isContinuous());
    EXPECT_EQ(std::vector<std::uint8_t>(image.data, image.data + image.total() * image.elemSize()),
              c.packed);
  }
}

TEST(BitmapToImage, RefusesBitmapsThatDoNotHoldTheirRows) {
  struct Case {
    const char* name;
    DibBitmap bitmap;
  };
  // Each case breaks one rule. Two rows of stride 8 need 16 bytes but 15 are given; three 24-bit
  // pixels need 9 bytes, more than a stride of 8. The stride cases hold 16 bytes, so a lack of
  // data cannot be the reason for refusal.
  const Case cases[] = {
      {"empty", DibBitmap{}},
      {"zero height", Bitmap(4, 0, 32, 16, {})},
      {"fewer bytes than rows", Bitmap(2, 2, 32, 8, std::vector<std::uint8_t>(15))},
      {"stride shorter than a row", Bitmap(3, 1, 24, 8, std::vector<std::uint8_t>(16))},
      {"negative stride", Bitmap(3, 1, 24, -12, std::vector<std::uint8_t>(16))},
      {"unsupported depth", Bitmap(2, 2, 12, 4, std::vector<std::uint8_t>(8))},
  };
  for (const Case& c : cases) EXPECT_TRUE(BitmapToImage(c.bitmap).empty()) << c.name;
}

TEST(ImageToBitmap, ScalesRoundsAndSaturatesFloats) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    std::uint8_t byte;
  };
  const Case cases[] = {
      {0.0f, 0},  {1.0f, 255},     {0.5f, 128},  // 127.5 ties to the even 128
      {0.2f, 51}, {2.4f / 255, 2}, {2.6f / 255, 3}, {-0.2f, 0}, {1.7f, 255}, {inf, 255}, {nan, 0},
  };
  // Every case is one pixel: the value under test goes into the first channel, and the fixed 0 and
  // 1 beside it would reveal swapped channels.
  cv::Mat image(1, int(std::size(cases)), CV_32FC3);
  for (int i = 0; i < image.cols; ++i) image.at<cv::Vec3f>(0, i) = {cases[i].value, 0.0f, 1.0f};
  const DibBitmap bm = ImageToBitmap(image);
  ASSERT_EQ(bm.bits_per_pixel, 24);
  for (int i = 0; i < image.cols; ++i) {
    const std::uint8_t* p = test::Pixel(bm, i, 0);
    EXPECT_EQ(p[0], cases[i].byte) << "value " << cases[i].value;
    EXPECT_EQ(p[1], 0);  // channels stay in their own order
    EXPECT_EQ(p[2], 255);
  }
}

// Five 24-bit pixels take 15 bytes, so each row ends in a single padding byte at offset 15 and
// three rows make 48 bytes.
TEST(ImageToBitmap, WritesTopDownPaddedRows) {
  cv::Mat image(3, 5, CV_32FC3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) image.at<cv::Vec3f>(y, x) = {y * 0.25f, x * 0.25f, 0.0f};
  const DibBitmap bm = ImageToBitmap(image);
  ASSERT_EQ(bm.stride, 16);
  ASSERT_EQ(bm.bits.size(), 48u);
  EXPECT_TRUE(bm.palette.empty());
  for (int y = 0; y < 3; ++y) {
    // The rows expect 0, 64 (from 63.75) and 128 (from 127.5, a tie that goes to even).
    EXPECT_EQ(test::Pixel(bm, 0, y)[0], std::uint8_t(std::nearbyint(y * 63.75)));  // row 0 first
    EXPECT_EQ(test::Pixel(bm, 4, y)[1], 255);
    EXPECT_EQ(bm.bits[size_t(y) * 16 + 15], 0) << "padding";
  }
}

TEST(ImageToBitmap, CopiesBytesAndGivesGreyImagesAPalette) {
  cv::Mat grey(2, 3, CV_8UC1);
  for (int i = 0; i < 6; ++i) grey.data[i] = std::uint8_t(i * 50);
  const DibBitmap g = ImageToBitmap(grey);
  EXPECT_EQ(g.bits_per_pixel, 8);
  EXPECT_EQ(g.stride, 4);
  EXPECT_EQ(g.bits, (std::vector<std::uint8_t>{0, 50, 100, 0, 150, 200, 250, 0}));
  ASSERT_EQ(g.palette.size(), 256u);
  EXPECT_EQ(g.palette[0], 0u);
  // Entry i repeats i in all three colour bytes, so a pixel's value is its own grey level.
  EXPECT_EQ(g.palette[128], 0x808080u);
  EXPECT_EQ(g.palette[255], 0xFFFFFFu);

  // A captured 32-bit picture survives the round trip unchanged, alpha included.
  const DibBitmap captured = test::MakeBitmap32(9, 4, test::Scene, 8);
  const DibBitmap back = ImageToBitmap(BitmapToImage(captured));
  ASSERT_EQ(back.bits_per_pixel, 32);
  ASSERT_EQ(back.stride, 36);
  // The source rows are 44 bytes apart and the returned ones 36, so only the 9 * 4 pixel bytes of
  // each row can be compared, not the buffers as a whole.
  for (int y = 0; y < 4; ++y)
    EXPECT_EQ(0, std::memcmp(test::Pixel(back, 0, y), test::Pixel(captured, 0, y), 36));
}

// The pixels of these images are never set, because the type alone has to lead to refusal: 16-bit
// samples and five float channels have no bitmap form here.
TEST(ImageToBitmap, RefusesWhatIsNoPicture) {
  EXPECT_TRUE(ImageToBitmap(cv::Mat()).empty());
  EXPECT_TRUE(ImageToBitmap(cv::Mat(2, 2, CV_16UC3)).empty());
  EXPECT_TRUE(ImageToBitmap(cv::Mat(2, 2, CV_32FC(5))).empty());
}

}  // namespace
}  // namespace kavrin
