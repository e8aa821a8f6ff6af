#pragma once
// The defog filter: a multi-scale illumination estimate per colour channel, re-balanced with
// a gamma that brings the mean green illumination to one half, times the reflectance raised to
// the defog level. Window-free, so kavrin-cli and the tests use it without a display.
#include <array>
#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

namespace kavrin {

// A device-independent bitmap in memory: top-down rows of `stride` bytes. The players capture
// 32-bit pictures (blue, green, red, unused); the filter's result is 24-bit.
struct DibBitmap {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;              // 1, 8, 16, 24 or 32
  int stride = 0;                      // bytes per row, at least the packed row size
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB entries of 1- and 8-bit bitmaps
  std::vector<std::uint8_t> bits;      // stride * height bytes

  bool empty() const { return width <= 0 || height <= 0; }
};

// Row size of a device-independent section: rows padded to a multiple of 4 bytes.
int DibStride(int width, int bits_per_pixel);

// The bitmap as an 8-bit image with one channel per byte of a pixel (one 0/255 channel for a
// 1-bit bitmap). Empty when the bitmap is empty, of an unsupported depth or shorter than its
// rows claim.
cv::Mat BitmapToImage(const DibBitmap& bitmap);

// An 8-bit or 32-bit float image as a top-down section of 8 x channels bits per pixel: float
// values are scaled by 255, rounded half to even and saturated; 8-bit values are copied; an
// 8-bit single-channel image gets a grey palette. Empty for an empty or unsupported image.
DibBitmap ImageToBitmap(const cv::Mat& image);

// Blur scales for a picture width: w = 1920 gives 5, 48, 144.
std::array<int, 3> DefogScales(int width);

// Below this distance of the green illumination mean from 1 the gamma is not defined to float
// precision (a picture whose green is saturated); the illumination is then kept (gamma 1).
constexpr double kDefogSaturatedMean = 1e-5;

// What one run found, for callers that show or check it.
struct DefogInfo {
  std::array<int, 3> scales{};
  double green_mean = 0;  // mean of the green illumination
  double gamma = 1;
};

// Three-channel float result (blue, green, red), nominally 0 ... 1, for an 8-bit picture of at
// least three channels; extra channels are ignored. `level` is the reflectance exponent
// (1 ... 15). The nine blurs run in parallel on OpenCV's threads. Empty for an empty picture,
// one of fewer than three channels or of another depth.
cv::Mat DefogImage(const cv::Mat& picture, double level, DefogInfo* info = nullptr);

// The same filter as the plain sequence of whole-plane OpenCV calls on the calling thread:
// the reference the parallel version matches bit for bit, and the benchmark's baseline.
cv::Mat DefogImageSinglePass(const cv::Mat& picture, double level, DefogInfo* info = nullptr);

}  // namespace kavrin
