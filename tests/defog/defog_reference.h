#pragma once
// A plain per-pixel computation of the defog formula in double precision, written without
// OpenCV, so the filter can be checked against something that shares none of its code.
#include <cstdint>
#include <vector>

namespace kavrin::test {

struct RefPicture {
  int width = 0;
  int height = 0;
  int channels = 0;                 // bytes per pixel, blue first
  std::vector<std::uint8_t> bytes;  // packed rows
};

struct RefResult {
  std::vector<std::uint8_t> bgr;  // packed 24-bit rows
  double green_mean = 0;
  double gamma = 0;
};

RefResult ReferenceDefog(const RefPicture& picture, double level);

// Index into 0 ... n - 1 for a position that may lie outside, mirrored about the end pixels
// without repeating them.
int Reflect101(int p, int n);

}  // namespace kavrin::test
