/*
 * Computes the expected filter output directly from the formula, trading speed for plain loops.
 * ReferenceDefog scales each byte, averages three blurs per channel into an illumination, derives
 * one gamma from green and applies it to all three channels. Blur fetches pixels beyond the border
 * through Reflect101.
 */
#include "defog_reference.h"

#include <algorithm>
#include <cmath>

namespace kavrin::test {

int Reflect101(int p, int n) {
  if (n == 1) return 0;
  const int period = 2 * (n - 1);
  // In C++ the remainder of a negative number is not positive, hence the correction on the next
  // line.
  p %= period;
  if (p < 0) p += period;
  return p < n ? p : period - p;
}

namespace {

using Plane = std::vector<double>;

Plane Blur(const Plane& src, int w, int h, int s) {
  // Scale 0 would divide by zero in the exponent below.
  if (s == 0) return src;
  std::vector<double> k(2 * s + 1);
  double sum = 0;
  for (int i = -s; i <= s; ++i) sum += k[i + s] = std::exp(-double(i) * i / (2.0 * s * s));
  for (double& v : k) v /= sum;

  // A Gaussian is separable, so a pass along rows and then one along columns equals the full
  // two-dimensional blur.
  Plane rows(src.size()), out(src.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double a = 0;
      for (int i = -s; i <= s; ++i) a += k[i + s] * src[y * w + Reflect101(x + i, w)];
      rows[y * w + x] = a;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double a = 0;
      for (int i = -s; i <= s; ++i) a += k[i + s] * rows[Reflect101(y + i, h) * w + x];
      out[y * w + x] = a;
    }
  return out;
}

}  // namespace

RefResult ReferenceDefog(const RefPicture& picture, double level) {
  const int w = picture.width, h = picture.height, n = w * h;
  int scales[3];
  const double factors[3] = {0.01, 0.1, 0.3};
  for (int k = 0; k < 3; ++k) scales[k] = std::max(0, int(std::ceil((w * factors[k] - 1) / 4)));

  Plane x[3], light[3];
  for (int c = 0; c < 3; ++c) {
    x[c].resize(n);
    // Adding 1 keeps x between 1/256 and 1, so the division and the logarithm below never meet 0.
    for (int i = 0; i < n; ++i) x[c][i] = (picture.bytes[i * picture.channels + c] + 1) / 256.0;
    light[c].assign(n, 0.0);
    for (int s : scales) {
      const Plane b = Blur(x[c], w, h, s);
      for (int i = 0; i < n; ++i) light[c][i] += b[i] / 3;
    }
  }

  RefResult result;
  for (double v : light[1]) result.green_mean += v;
  result.green_mean /= n;
  // Solves mean^gamma = 0.5, so the mean must be below 1; a mean of 0.25 gives gamma 0.5.
  result.gamma = std::log(0.5) / std::log(result.green_mean);

  result.bgr.resize(size_t(n) * 3);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < n; ++i) {
      const double o = std::pow(x[c][i] / light[c][i], level) * std::pow(light[c][i], result.gamma);
      result.bgr[i * 3 + c] = std::uint8_t(std::clamp(std::nearbyint(o * 255), 0.0, 255.0));
    }
  return result;
}

}  // namespace kavrin::test
