/*
 * Checks the fog filter against a separate double-precision computation, against inputs whose
 * result can be worked out by hand, and for properties such as equal output at different thread
 * counts. The formula behind the expected values takes x = (byte + 1) / 256, averages three blurs
 * of x into an illumination L, and gives (x / L)^level * L^gamma, where gamma brings the mean of
 * green's L to one half. Many tests take the whole path from bitmap to bitmap; those that need the
 * float values or special image types call DefogImage themselves.
 */
#include "defog/defog_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <opencv2/core.hpp>

#include "defog_fixtures.h"
#include "defog_reference.h"

namespace kavrin {
namespace {

using test::Bgra;
using test::DefogBitmap;
using test::MakeBitmap32;
using test::Pixel;

// Each scale is ceil((width * f - 1) / 4), at least 0, with f = 0.01, 0.1 and 0.3. Width 1920
// gives 18.2 / 4 = 4.55, so 5, then 191 / 4 = 47.75, so 48, and 575 / 4 = 143.75, so 144. Up to
// width 100 the first scale is 0, which means no blur.
TEST(DefogScales, FollowTheWidth) {
  struct Case {
    int width;
    std::array<int, 3> scales;
  };
  const Case cases[] = {
      {1920, {5, 48, 144}}, {1280, {3, 32, 96}}, {640, {2, 16, 48}}, {320, {1, 8, 24}},
      {100, {0, 3, 8}},     {99, {0, 3, 8}},     {37, {0, 1, 3}},    {1, {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(DefogScales(c.width), c.scales) << "width " << c.width;
}

// For n = 5 the indices run 0 1 2 3 4 3 2 1 and repeat every 8 positions, so 11 lands on 3.
TEST(DefogReference, ReflectsWithoutRepeatingTheEdge) {
  EXPECT_EQ(test::Reflect101(-1, 5), 1);
  EXPECT_EQ(test::Reflect101(-4, 5), 4);
  EXPECT_EQ(test::Reflect101(5, 5), 3);
  EXPECT_EQ(test::Reflect101(-6, 5), 2);  // past a whole width: mirrored again
  EXPECT_EQ(test::Reflect101(11, 5), 3);
  EXPECT_EQ(test::Reflect101(-3, 1), 0);
}

// Sizes cover a copy as first blur (w < 100), kernels longer than the picture is high (mirrored
// more than once), one-row and one-column pictures.
TEST(DefogImage, MatchesAPlainPerPixelComputation) {
  struct Size {
    int w, h;
  };
  // For 230x9 the largest scale is 17, so the kernel reaches 17 rows up and down in a picture of 9
  // rows.
  const Size sizes[] = {{120, 40}, {99, 31}, {37, 5}, {230, 9}, {64, 1}, {1, 20}};
  for (const Size& size : sizes)
    for (double level : {1.0, 5.0, 15.0}) {
      SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " level " << level);
      const DibBitmap captured = MakeBitmap32(size.w, size.h, test::Scene);
      DefogInfo info;
      const DibBitmap out = DefogBitmap(captured, level, &info);
      const test::RefResult ref = test::ReferenceDefog(test::ToRefPicture(captured), level);
      ASSERT_EQ(out.bits_per_pixel, 24);
      EXPECT_NEAR(info.green_mean, ref.green_mean, 1e-6);
      EXPECT_NEAR(info.gamma, ref.gamma, 1e-5);
      int worst = 0;
      for (int y = 0; y < size.h; ++y)
        for (int x = 0; x < size.w; ++x)
          for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(Pixel(out, x, y)[c]) -
                                             int(ref.bgr[(size_t(y) * size.w + x) * 3 + c])));
      // One grey level of slack is needed: the filter's result is float and the reference works in
      // double, so a value close to a half may round either way.
      EXPECT_LE(worst, 1);
    }
}

// In a uniform picture the blurs change nothing, so L = x, the ratio is 1 at any level and the
// output is x^gamma. Green then becomes 0.5, and 127.5 rounds to the even 128. With green 63, m =
// 64 / 256 = 0.25 and gamma = 0.5, so blue 192 becomes sqrt(193 / 256) * 255 = 221.4, stored as
// 221. Green 255 is left out because its logarithm is 0.
TEST(DefogImage, UniformColourTurnsGreenToExactlyHalf) {
  const int greens[] = {0, 1, 2, 31, 63, 100, 126, 127, 128, 129, 191, 200, 250, 253, 254};
  for (auto [w, h] : {std::pair{24, 16}, std::pair{321, 7}, std::pair{640, 12}})
    for (int g : greens)
      for (double level : {1.0, 15.0}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << " green " << g << " level " << level);
        const std::uint8_t b = std::uint8_t(255 - g), r = std::uint8_t(g / 2 + 40);
        const DibBitmap out = DefogBitmap(MakeBitmap32(w, h,
                                                       [&](int, int) {
                                                         return Bgra{b, std::uint8_t(g), r, 7};
                                                       }),
                                          level);
        ASSERT_EQ(out.bits_per_pixel, 24);
        // Blue and red become x^gamma with the green channel's gamma.
        const double gamma = std::log(0.5) / std::log((g + 1) / 256.0);
        const int want_b = int(std::nearbyint(std::pow((b + 1) / 256.0, gamma) * 255));
        const int want_r = int(std::nearbyint(std::pow((r + 1) / 256.0, gamma) * 255));
        int wrong = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = Pixel(out, x, y);
            // The condition adds at most 1 per pixel, so a bad picture gives one failure with a
            // count instead of thousands of messages.
            wrong += p[1] != 128 || std::abs(p[0] - want_b) > 1 || std::abs(p[2] - want_r) > 1;
          }
        EXPECT_EQ(wrong, 0);
      }
}

TEST(DefogImage, LevelOneAtGreenMeanHalfGivesBackTheInput) {
  // Green 127 everywhere: x = 0.5 and so m = 0.5, gamma = 1; blue and red carry texture.
  const DibBitmap captured = MakeBitmap32(150, 60, [](int x, int y) {
    Bgra p = test::Scene(x, y);
    p.g = 127;
    return p;
  });
  DefogInfo info;
  const DibBitmap out = DefogBitmap(captured, 1.0, &info);
  // Exact equality is meant: 128 / 256 has an exact binary form, and blurring a constant plane
  // must not disturb it.
  EXPECT_EQ(info.green_mean, 0.5);
  EXPECT_EQ(info.gamma, 1.0);
  for (int y = 0; y < captured.height; ++y)
    for (int x = 0; x < captured.width; ++x)
      for (int c = 0; c < 3; ++c) {
        // At level 1 and gamma 1 the illumination cancels and the output is (v + 1) * 255 / 256,
        // which lies between v and v + 1. So 100 gives 100.61 and becomes 101, while 200 gives
        // 200.21 and stays 200.
        const int v = Pixel(captured, x, y)[c], o = Pixel(out, x, y)[c];
        ASSERT_TRUE(o == v || o == v + 1)
            << x << "," << y << " channel " << c << ": " << v << " -> " << o;
      }
}

TEST(DefogImage, SaturatedGreenKeepsTheIllumination) {
  // m = 1: ln m = 0 leaves gamma undefined; the filter keeps the illumination (gamma 1).
  struct Case {
    const char* name;
    bool textured;
  };
  for (const Case& c : {Case{"uniform", false}, Case{"textured blue and red", true}}) {
    SCOPED_TRACE(c.name);
    const DibBitmap captured = MakeBitmap32(130, 50, [&](int x, int y) {
      Bgra p = c.textured ? test::Scene(x, y) : Bgra{60, 255, 200, 0};
      p.g = 255;
      return p;
    });
    DefogInfo info;
    const cv::Mat result = DefogImage(BitmapToImage(captured), 5.0, &info);
    ASSERT_FALSE(result.empty());
    EXPECT_EQ(info.gamma, 1.0);
    // Dividing ln 0.5 by ln 1 would give minus infinity, and any blue or red illumination below 1
    // raised to that power would be infinite.
    EXPECT_TRUE(cv::checkRange(result)) << "NaN or infinity in the result";
    const DibBitmap out = ImageToBitmap(result);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) ASSERT_EQ(Pixel(out, x, y)[1], 255);
    if (!c.textured) {                      // R = 1, L = x: the normalised input comes back
      EXPECT_EQ(Pixel(out, 3, 3)[0], 61);   // 61 * 255 / 256 = 60.76
      EXPECT_EQ(Pixel(out, 3, 3)[2], 200);  // 201 * 255 / 256 = 200.21
    }
  }
}

TEST(DefogImage, AlphaNeverReachesTheOutput) {
  auto with_alpha = [](std::uint8_t (*alpha)(int, int)) {
    return MakeBitmap32(57, 23, [alpha](int x, int y) {
      Bgra p = test::Scene(x, y);
      p.a = alpha(x, y);
      return p;
    });
  };
  // Lambdas without captures convert to the plain function pointer that with_alpha takes.
  const DibBitmap opaque = with_alpha([](int, int) -> std::uint8_t { return 255; });
  const DibBitmap noisy = with_alpha([](int x, int y) { return std::uint8_t(x * 31 + y * 17); });
  const DibBitmap a = DefogBitmap(opaque, 4.0), b = DefogBitmap(noisy, 4.0);
  EXPECT_EQ(a.bits_per_pixel, 24);
  EXPECT_EQ(a.stride, DibStride(57, 24));
  // A row holds 57 * 3 = 171 bytes in a stride of 172, so this also demands that the padding byte
  // be the same in both.
  EXPECT_EQ(a.bits, b.bits);
}

TEST(DefogImage, StrongLevelsSaturateAt255) {
  const DibBitmap captured = MakeBitmap32(90, 40, test::Scene);
  const cv::Mat result = DefogImage(BitmapToImage(captured), 15.0);
  const DibBitmap out = ImageToBitmap(result);
  int above_one = 0;
  for (int y = 0; y < result.rows; ++y)
    for (int x = 0; x < result.cols; ++x)
      for (int c = 0; c < 3; ++c) {
        const float v = result.at<cv::Vec3f>(y, x)[c];
        // This fails on NaN too, since a comparison with NaN is false.
        ASSERT_GE(v, 0.0f);
        if (v > 1.0f) {
          ++above_one;
          ASSERT_EQ(Pixel(out, x, y)[c], 255) << "value " << v;
        }
      }
  // Without this count the test would pass even if no value went above 1 and the check for 255
  // never ran.
  EXPECT_GT(above_one, 100) << "the scene should push level 15 past 1";
}

// Bytes are compared, not values within a tolerance, so a result that depends on how the rows are
// shared out fails. For width 333 the largest scale is 25, so the blur of a row draws on rows far
// outside a thin band.
TEST(DefogImage, ParallelBandsGiveTheSameBitsAsOneThread) {
  const int before = cv::getNumThreads();
  for (auto [w, h] : {std::pair{640, 360}, std::pair{333, 77}}) {
    const DibBitmap captured = MakeBitmap32(w, h, test::Scene);
    const cv::Mat image = BitmapToImage(captured);
    cv::setNumThreads(1);
    const cv::Mat one = DefogImage(image, 5.0);
    for (int threads : {3, 16}) {
      cv::setNumThreads(threads);
      const cv::Mat many = DefogImage(image, 5.0);
      ASSERT_EQ(many.size(), one.size());
      EXPECT_EQ(std::memcmp(many.data, one.data, one.total() * one.elemSize()), 0)
          << w << "x" << h << " with " << threads << " threads";
    }
  }
  // The thread count is a setting of the whole process, so the tests that follow need the earlier
  // one back.
  cv::setNumThreads(before);
}

// Refusal shows as an empty image, not as an exception, so callers have to test the result.
TEST(DefogImage, RefusesPicturesItCannotFilter) {
  struct Case {
    const char* name;
    cv::Mat picture;
  };
  const Case cases[] = {
      {"empty", cv::Mat()},
      {"one channel", cv::Mat(8, 8, CV_8UC1, cv::Scalar(9))},
      {"two channels", cv::Mat(8, 8, CV_8UC2, cv::Scalar(9, 9))},
      {"16-bit", cv::Mat(8, 8, CV_16UC3, cv::Scalar(9, 9, 9))},
  };
  for (const Case& c : cases) EXPECT_TRUE(DefogImage(c.picture, 3.0).empty()) << c.name;
  // Extra channels beyond the third are ignored, not refused.
  cv::Mat five(8, 8, CV_8UC(5));
  // cv::Scalar holds only four values, so five channels are filled through the raw bytes.
  std::memset(five.data, 9, five.total() * five.elemSize());
  EXPECT_EQ(DefogImage(five, 3.0).type(), CV_32FC3);
}

}  // namespace
}  // namespace kavrin
