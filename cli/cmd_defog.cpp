// kavrin-cli defog IN OUT --level N: the defog window's filter on a picture file.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "cli/cli_command.h"
#include "cli/name_text.h"
#include "cli/picture_files.h"
#include "cli/picture_header.h"
#include "defog/defog_filter.h"

namespace kavrin::cli {
namespace {

// Runs one picture file through the defog filter and reports what the filter found. The
// registration at the end ties the command line to a shared DefogOptions, which RunDefog reads
// once parsing is done. RunDefog does the cheap refusals first (output name, then the size of the
// input) and only then loads the codecs, decodes, filters and writes. The picture goes through a
// 32-bit DibBitmap on its way in and comes back as a 24-bit one, and each failure ends in a
// message on stderr and an exit status.
struct DefogOptions {
  std::string input;
  std::string output;
  int level = 0;
  bool json = false;
};

// Goes by the last dot, which must belong to the file name: "out.PNG" passes, while
// "shots.png/out" is refused because a slash follows the dot.
bool WritableFormat(const std::string& path) {
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  std::string ext = path.substr(dot);
  // tolower is undefined for negative values, so the bytes of a non-ASCII name are taken as
  // unsigned char.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp";
}

// The window filters the players' 32-bit captures; a file takes the same way in.
DibBitmap CaptureLike(const cv::Mat& bgr) {
  cv::Mat bgra;
  cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
  DibBitmap bitmap;
  bitmap.width = bgra.cols;
  bitmap.height = bgra.rows;
  bitmap.bits_per_pixel = 32;
  // Four bytes a pixel always gives a multiple of four, so the rows need no padding.
  bitmap.stride = bgra.cols * 4;
  bitmap.bits.resize(static_cast<size_t>(bitmap.stride) * bitmap.height);
  // Copied row by row through ptr(y), which does not rely on the matrix rows adjoining in memory.
  for (int y = 0; y < bgra.rows; ++y)
    std::memcpy(bitmap.bits.data() + static_cast<size_t>(y) * bitmap.stride, bgra.ptr(y),
                static_cast<size_t>(bitmap.stride));
  return bitmap;
}

int RunDefog(const DefogOptions& o) {
  if (!WritableFormat(o.output)) {
    std::fprintf(stderr, "defog: %s: the output name must end in .png, .jpg, .jpeg or .bmp\n",
                 DisplayName(o.output).c_str());
    return kExitUsage;
  }
  // The size is checked before the picture is decoded, so an oversized one is refused without
  // decoding its pixels.
  PictureSize size;
  if (!ReadPictureFileSize(o.input, &size)) {
    std::fprintf(stderr, "defog: %s: not a PNG, JPEG or BMP picture\n",
                 DisplayName(o.input).c_str());
    return kExitUnusable;
  }
  if (size.width <= 0 || size.height <= 0 || size.width * size.height > kMaxDefogPixels) {
    std::fprintf(stderr,
                 "defog: %s: the picture is %lldx%lld pixels; at most %lld pixels are taken "
                 "(four times the recorder's 1920x1080)\n",
                 DisplayName(o.input).c_str(), static_cast<long long>(size.width),
                 static_cast<long long>(size.height), static_cast<long long>(kMaxDefogPixels));
    return kExitUnusable;
  }
  // The codecs are reached through this object's read and write, so it must be loaded before
  // either is called.
  PictureFiles files;
  std::string why;
  if (!LoadPictureFiles(&files, &why)) {
    std::fprintf(stderr, "defog: cannot load the picture codecs: %s\n", why.c_str());
    return kExitUnusable;
  }
  cv::Mat picture;
  if (!files.read(o.input.c_str(), &picture)) {
    std::fprintf(stderr, "defog: %s: cannot read the picture\n", DisplayName(o.input).c_str());
    return kExitUnusable;
  }

  DibBitmap result;
  DefogInfo info;
  // The time covers the filter and the bitmap conversions around it, but not reading or writing
  // the files.
  const auto start = std::chrono::steady_clock::now();
  // An OpenCV error leaves the result empty, and the test after the timing turns that into a
  // message and an exit status.
  try {
    result = ImageToBitmap(DefogImage(BitmapToImage(CaptureLike(picture)), o.level, &info));
  } catch (const cv::Exception&) {
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (result.empty()) {
    std::fprintf(stderr, "defog: %s: the filter failed\n", DisplayName(o.input).c_str());
    return kExitUnusable;
  }

  // Wraps the bitmap's bytes without copying them, so result has to stay alive and unchanged until
  // the write is done. The stride is passed because a row may be longer than three bytes a pixel.
  const cv::Mat out(result.height, result.width, CV_8UC3, result.bits.data(),
                    static_cast<size_t>(result.stride));
  if (!files.write(o.output.c_str(), &out)) {
    std::fprintf(stderr, "defog: %s: cannot write the picture\n", DisplayName(o.output).c_str());
    return kExitUnusable;
  }

  // Reached only after the picture was written, so a printed report means there is an output file.
  // If printing the JSON fails, the status is an error although the picture exists.
  if (o.json) {
    const nlohmann::json j = {
        {"input", JsonName(o.input)},
        {"output", JsonName(o.output)},
        {"width", result.width},
        {"height", result.height},
        {"level", o.level},
        {"scales", info.scales},
        {"green_mean", info.green_mean},
        {"gamma", info.gamma},
        {"milliseconds", ms},
    };
    if (!PrintJson(j)) return kExitUnusable;
  } else {
    std::printf(
        "%s: %dx%d, level %d, scales %d %d %d, green mean %.6f, gamma %.6f, %.1f ms -> %s\n",
        DisplayName(o.input).c_str(), result.width, result.height, o.level, info.scales[0],
        info.scales[1], info.scales[2], info.green_mean, info.gamma, ms,
        DisplayName(o.output).c_str());
  }
  return kExitOk;
}

// Its constructor registers the command during static initialisation, before main runs.
const CommandRegistration kDefogCommand{
    "defog",
    "Clear haze from a picture (PNG, JPEG or BMP, up to 3840x2160 pixels or as many) with the "
    "defog window's filter",
    [](CLI::App& sub) -> std::function<int()> {
      // The parser fills these fields after this function has returned, and the returned function
      // reads them later still; shared ownership keeps them alive until then.
      auto o = std::make_shared<DefogOptions>();
      sub.add_option("input", o->input, "picture to read")->required();
      sub.add_option("output", o->output,
                     "picture to write (24-bit); the name's extension "
                     "(.png, .jpg, .jpeg, .bmp) picks the format")
          ->required();
      // The range includes both ends and the option is required, so the default level of 0 does
      // not reach the filter from here.
      sub.add_option("--level", o->level, "defog level: the reflectance exponent, 1 to 15")
          ->required()
          ->check(CLI::Range(1, 15));
      sub.add_flag("--json", o->json, "print what the filter found as JSON");
      return [o] { return RunDefog(*o); };
    }};

}  // namespace
}  // namespace kavrin::cli
