// Defog filter timing on a 1920x1080 picture at level 5: the filter with OpenCV on one thread
// and on every core it may use, against the plain single-pass sequence of whole-plane OpenCV
// calls. Restrict the cores with taskset; OpenCV follows the affinity mask.
//   defog_bench [runs]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "defog/defog_filter.h"

namespace {

// A hazy street-like scene: soft gradients, edges and sensor noise.
cv::Mat Scene(int w, int h) {
  cv::Mat bgra(h, w, CV_8UC4);
  // The fixed seed makes the noise, and so the whole picture, the same on each run of the program,
  // which keeps timings comparable.
  cv::RNG rng(42);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Integer arithmetic takes the haze from 150 in the top row down to 91 in the last: for y =
      // 1079 and h = 1080, 1079 * 60 / 1080 is 59.
      const int haze = 150 - y * 60 / h;
      // Tiles of 97x61 pixels are brightened by 40 when their column and row numbers add up to a
      // multiple of 3, which gives hard edges along diagonals.
      const int edge = ((x / 97 + y / 61) % 3 == 0) ? 40 : 0;
      // The upper bound is exclusive, so n runs from -12 to 12. One draw serves all three colours,
      // which makes the noise grey.
      const int n = rng.uniform(-12, 13);
      auto clip = [](int v) { return cv::saturate_cast<uchar>(v); };
      bgra.at<cv::Vec4b>(y, x) = {clip(haze + 20 + edge / 2 + n), clip(haze + edge + n),
                                  clip(haze - 10 + edge + x * 30 / w + n), 255};
    }
  return bgra;
}

// The filter as one whole-plane OpenCV call after another.
cv::Mat PlainSequence(const cv::Mat& picture, double level) {
  const std::array<int, 3> s = kavrin::DefogScales(picture.cols);
  std::vector<cv::Mat> planes;
  cv::split(picture, planes);
  cv::Mat x[3], light[3];
  for (int c = 0; c < 3; ++c) {
    planes[c].convertTo(x[c], CV_32F);
    // Adding 1 before the division by 256 maps 0..255 to 1/256..1. No sample is zero, so the later
    // division and logarithm have usable input even for black pixels.
    cv::add(x[c], 1.0, x[c]);
    cv::multiply(x[c], 0.00390625, x[c]);
    cv::Mat sum = cv::Mat::zeros(x[c].size(), CV_32F), blur;
    for (int k = 0; k < 3; ++k) {
      // A scale of 0 means no blur: the plane itself is averaged in with the blurred ones.
      // Otherwise the kernel reaches one sigma to each side, so a scale of 10 gives a 21x21
      // kernel.
      if (s[k] == 0)
        blur = x[c].clone();
      else
        cv::GaussianBlur(x[c], blur, cv::Size(2 * s[k] + 1, 2 * s[k] + 1), s[k], s[k],
                         cv::BORDER_REFLECT_101);
      cv::add(sum, blur, sum);
    }
    cv::divide(sum, 3.0, light[c]);
  }
  // The exponent moves the mean of the green light plane to one half, since mean^gamma = 0.5. A
  // mean of 0.25, for example, gives gamma 0.5. The same exponent is then used for all three
  // colours.
  const double gamma = std::log(0.5) / std::log(cv::mean(light[1])[0]);
  std::vector<cv::Mat> out(3);
  for (int c = 0; c < 3; ++c) {
    cv::Mat r, l;
    cv::divide(x[c], light[c], r);
    // Raising the ratio to the level stretches local contrast: at level 5, a pixel 1.1 times as
    // bright as its surroundings becomes about 1.61 times as bright.
    cv::pow(r, level, r);
    cv::pow(light[c], gamma, l);
    cv::multiply(r, l, out[c]);
  }
  cv::Mat merged;
  cv::merge(out, merged);
  return merged;
}

struct Timing {
  double median, best;
};

// Needs at least one run, because the sorted list is indexed without a check. With 7 runs the
// median is entry 3; with an even count it is the upper of the two middle entries.
Timing Time(int runs, const std::function<void()>& f) {
  f();  // warm up: page in the planes, start the pool
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.front()};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const double level = 5.0;
  const cv::Mat picture = Scene(1920, 1080);
  const int cores = cv::getNumberOfCPUs();

  // The thread count is a process-wide OpenCV setting, so both single-thread timings must finish
  // before it is raised again below.
  cv::setNumThreads(1);
  const Timing one = Time(runs, [&] { kavrin::DefogImage(picture, level); });
  const Timing plain_one = Time(runs, [&] { PlainSequence(picture, level); });
  cv::setNumThreads(cores);
  const Timing all = Time(runs, [&] { kavrin::DefogImage(picture, level); });
  const Timing plain_all = Time(runs, [&] { PlainSequence(picture, level); });

  // The window's whole path around the filter.
  kavrin::DibBitmap captured;
  captured.width = picture.cols;
  captured.height = picture.rows;
  captured.bits_per_pixel = 32;
  captured.stride = picture.cols * 4;
  // A freshly created Mat has no padding between its rows, so one copy of width * height * 4 bytes
  // matches the stride set above.
  captured.bits.assign(picture.data, picture.data + picture.total() * 4);
  const Timing window = Time(runs, [&] {
    kavrin::ImageToBitmap(kavrin::DefogImage(kavrin::BitmapToImage(captured), level));
  });

  std::printf("defog 1920x1080 level %.0f, %d runs, %d cores available (median / best ms)\n", level,
              runs, cores);
  std::printf("  DefogImage, OpenCV on 1 thread        %8.1f / %8.1f\n", one.median, one.best);
  std::printf("  DefogImage, OpenCV on %2d threads      %8.1f / %8.1f   %.2fx the 1-thread run\n",
              cores, all.median, all.best, one.median / all.median);
  std::printf("  plain sequence, OpenCV on 1 thread    %8.1f / %8.1f\n", plain_one.median,
              plain_one.best);
  std::printf(
      "  plain sequence, OpenCV on %2d threads  %8.1f / %8.1f   DefogImage takes %.2fx its time\n",
      cores, plain_all.median, plain_all.best, all.median / plain_all.median);
  std::printf("  bitmap -> DefogImage -> bitmap, %2d th %8.1f / %8.1f\n", cores, window.median,
              window.best);
  return 0;
}
