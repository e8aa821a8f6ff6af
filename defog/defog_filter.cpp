#include "defog/defog_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <opencv2/imgproc.hpp>

namespace kavrin {

int DibStride(int width, int bits_per_pixel) {
  const long long row_bits = static_cast<long long>(width) * bits_per_pixel;
  return static_cast<int>(((row_bits + 31) / 32) * 4);
}

cv::Mat BitmapToImage(const DibBitmap& bitmap) {
  if (bitmap.empty()) return {};
  const int bpp = bitmap.bits_per_pixel;
  if (bpp != 1 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return {};
  const long long packed = (static_cast<long long>(bitmap.width) * bpp + 7) / 8;
  if (bitmap.stride < packed) return {};
  const long long needed = static_cast<long long>(bitmap.stride) * (bitmap.height - 1) + packed;
  if (static_cast<long long>(bitmap.bits.size()) < needed) return {};

  try {
    // Row by row: a bitmap's rows may be padded, the image's are not.
    if (bpp == 1) {
      cv::Mat image(bitmap.height, bitmap.width, CV_8UC1);
      for (int y = 0; y < bitmap.height; ++y) {
        const std::uint8_t* src = bitmap.bits.data() + static_cast<size_t>(y) * bitmap.stride;
        std::uint8_t* dst = image.ptr<std::uint8_t>(y);
        for (int x = 0; x < bitmap.width; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      }
      return image;
    }
    cv::Mat image(bitmap.height, bitmap.width, CV_8UC(bpp / 8));
    for (int y = 0; y < bitmap.height; ++y)
      std::memcpy(image.ptr(y), bitmap.bits.data() + static_cast<size_t>(y) * bitmap.stride,
                  static_cast<size_t>(packed));
    return image;
  } catch (const cv::Exception&) {
    return {};
  } catch (const std::bad_alloc&) {
    return {};
  }
}

DibBitmap ImageToBitmap(const cv::Mat& image) {
  if (image.empty() || image.dims != 2) return {};
  if (image.depth() != CV_8U && image.depth() != CV_32F) return {};
  const int channels = image.channels();
  if (channels < 1 || channels > 4) return {};

  try {
    cv::Mat bytes;
    if (image.depth() == CV_32F) {
      // The conversion saturates finite values but turns infinity and NaN into 0; an
      // overflowing level is as bright as it gets, and NaN has no brightness.
      cv::Mat clean = image.clone().reshape(1);
      cv::patchNaNs(clean, 0.0);
      cv::min(clean, 1.0, clean);
      clean.reshape(channels).convertTo(bytes, CV_8U, 255.0);  // rounds half to even
    } else
      bytes = image;

    DibBitmap bitmap;
    bitmap.width = image.cols;
    bitmap.height = image.rows;
    bitmap.bits_per_pixel = 8 * channels;
    bitmap.stride = DibStride(bitmap.width, bitmap.bits_per_pixel);
    bitmap.bits.assign(static_cast<size_t>(bitmap.stride) * bitmap.height, 0);
    const size_t packed = static_cast<size_t>(bitmap.width) * channels;
    for (int y = 0; y < bitmap.height; ++y)
      std::memcpy(bitmap.bits.data() + static_cast<size_t>(y) * bitmap.stride, bytes.ptr(y),
                  packed);
    if (channels == 1 && image.depth() == CV_8U) {
      bitmap.palette.resize(256);
      for (std::uint32_t i = 0; i < 256; ++i) bitmap.palette[i] = i << 16 | i << 8 | i;
    }
    return bitmap;
  } catch (const cv::Exception&) {
    return {};
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::array<int, 3> DefogScales(int width) {
  const double factors[3] = {0.01, 0.1, 0.3};
  std::array<int, 3> scales{};
  for (int k = 0; k < 3; ++k)
    scales[k] = std::max(0, static_cast<int>(std::ceil((width * factors[k] - 1) * 0.25)));
  return scales;
}

namespace {

double GammaFor(double green_mean) {
  // m = 1 gives ln m = 0; near it the gamma only amplifies float noise.
  if (!(green_mean < 1.0 - kDefogSaturatedMean)) return 1.0;
  return std::log(0.5) / std::log(green_mean);
}

// Row bands handed to the worker threads. Every stage works row by row, so the result does not
// depend on how the rows are split.
int BandCount(int rows) { return std::clamp(rows / 16, 1, 4 * std::max(1, cv::getNumThreads())); }

cv::Range Band(int rows, int bands, int b) {
  return {static_cast<int>(static_cast<long long>(rows) * b / bands),
          static_cast<int>(static_cast<long long>(rows) * (b + 1) / bands)};
}

// Runs body(task, rows) for every task and band of the picture's rows on OpenCV's threads.
template <typename Body>
void ForBands(int tasks, int rows, Body body) {
  const int bands = BandCount(rows);
  cv::parallel_for_(cv::Range(0, tasks * bands), [&](const cv::Range& r) {
    for (int i = r.start; i < r.end; ++i) body(i / bands, Band(rows, bands, i % bands));
  });
}

cv::Mat RunDefog(const cv::Mat& picture, double level, DefogInfo* info) {
  const int w = picture.cols, h = picture.rows, cn = picture.channels();
  const std::array<int, 3> scales = DefogScales(w);

  // The blurs filter each channel's deviation from a base level on the 1/256 grid: the
  // subtraction is exact and a flat area stays exactly flat, where blurring the level itself
  // would leave float noise that tips 0.5 * 255 = 127.5 either way.
  long long sums[3] = {0, 0, 0};
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* src = picture.ptr<std::uint8_t>(y);
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) sums[c] += src[x * cn + c];
  }
  float base[3];
  for (int c = 0; c < 3; ++c) {
    const double mean = static_cast<double>(sums[c]) / (static_cast<double>(w) * h);
    base[c] = static_cast<float>((std::round(mean) + 1) / 256.0);
  }

  cv::Mat dev[3], acc[3], rows_done[3], blurred[3];
  for (int c = 0; c < 3; ++c) {
    dev[c].create(h, w, CV_32F);
    acc[c].create(h, w, CV_32F);
  }

  // x = (v + 1) / 256, stored as x - base.
  ForBands(1, h, [&](int, cv::Range rr) {
    for (int y = rr.start; y < rr.end; ++y) {
      const std::uint8_t* src = picture.ptr<std::uint8_t>(y);
      for (int c = 0; c < 3; ++c) {
        float* d = dev[c].ptr<float>(y);
        for (int x = 0; x < w; ++x)
          d[x] = (static_cast<float>(src[x * cn + c]) + 1.0f) * 0.00390625f - base[c];
      }
    }
  });

  // Scale by scale: rows then columns of the three channels in parallel bands. The column pass
  // reads the neighbouring bands' rows through the whole plane (no isolated border), so the
  // bands join seamlessly. Each band then adds its blur into L = (G1 + G2 + G3) / 3.
  const cv::Mat unit = cv::Mat::ones(1, 1, CV_32F);
  for (int k = 0; k < 3; ++k) {
    const int s = scales[k];
    cv::Mat kernel;
    if (s > 0) {
      kernel = cv::getGaussianKernel(2 * s + 1, s, CV_32F);
      for (int c = 0; c < 3; ++c) {
        if (rows_done[c].empty()) rows_done[c].create(h, w, CV_32F);
        if (blurred[c].empty()) blurred[c].create(h, w, CV_32F);
      }
      // A one-pixel dimension reflects onto itself: the blur along it is the identity.
      const cv::Mat& kx = w > 1 ? kernel : unit;
      ForBands(3, h, [&](int c, cv::Range rr) {
        cv::Mat out = rows_done[c].rowRange(rr);
        cv::sepFilter2D(dev[c].rowRange(rr), out, CV_32F, kx, unit, cv::Point(-1, -1), 0,
                        cv::BORDER_REFLECT_101);
      });
    }
    const cv::Mat& ky = h > 1 ? kernel : unit;
    ForBands(3, h, [&](int c, cv::Range rr) {
      const cv::Mat* result = &dev[c];  // scale 0: the blur is a copy
      if (s > 0) {
        cv::Mat out = blurred[c].rowRange(rr);
        cv::sepFilter2D(rows_done[c].rowRange(rr), out, CV_32F, unit, ky, cv::Point(-1, -1), 0,
                        cv::BORDER_REFLECT_101);
        result = &blurred[c];
      }
      for (int y = rr.start; y < rr.end; ++y) {
        const float* b = result->ptr<float>(y);
        float* a = acc[c].ptr<float>(y);
        if (k == 0)
          std::memcpy(a, b, sizeof(float) * w);
        else if (k == 1)
          for (int x = 0; x < w; ++x) a[x] += b[x];
        else  // back on the base level
          for (int x = 0; x < w; ++x) a[x] = (a[x] + b[x]) / 3.0f + base[c];
      }
    });
  }
  for (int c = 0; c < 3; ++c) {
    rows_done[c].release();
    blurred[c].release();
  }

  const double green_mean = cv::mean(acc[1])[0];
  const double gamma = GammaFor(green_mean);
  if (info) *info = DefogInfo{scales, green_mean, gamma};

  // O = (x / L)^p * L^gamma = exp(p ln x + (gamma - p) ln L), in double: one logarithm per
  // value, as ln x comes from a table of the 256 levels. A flat area has x = L and m = L exactly,
  // so its exponent is gamma ln m = ln 0.5 to double precision and O rounds to 0.5 exactly.
  double log_x[256];
  for (int v = 0; v < 256; ++v) log_x[v] = std::log((v + 1) / 256.0);
  cv::Mat output(h, w, CV_32FC3);
  ForBands(1, h, [&](int, cv::Range rr) {
    for (int y = rr.start; y < rr.end; ++y) {
      const std::uint8_t* src = picture.ptr<std::uint8_t>(y);
      float* o = output.ptr<float>(y);
      for (int c = 0; c < 3; ++c) {
        const float* l = acc[c].ptr<float>(y);
        for (int x = 0; x < w; ++x) {
          const double e =
              level * log_x[src[x * cn + c]] + (gamma - level) * std::log(double{l[x]});
          o[x * 3 + c] = static_cast<float>(std::exp(e));
        }
      }
    }
  });
  return output;
}

}  // namespace

cv::Mat DefogImage(const cv::Mat& picture, double level, DefogInfo* info) {
  if (picture.empty() || picture.dims != 2 || picture.depth() != CV_8U || picture.channels() < 3)
    return {};
  try {
    return RunDefog(picture, level, info);
  } catch (const cv::Exception&) {
    return {};
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace kavrin
