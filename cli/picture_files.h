#pragma once
// Reading and writing picture files. The codecs behind them pull in some 140 libraries, so
// they live in a module of their own that only the commands handling picture files load.
#include <opencv2/core.hpp>
#include <string>

namespace kavrin::cli {

// The module's entry points (C names, so the loader finds them by name).
extern "C" {
bool kavrin_read_picture(const char* path, cv::Mat* picture);
bool kavrin_write_picture(const char* path, const cv::Mat* picture);
using ReadPictureFn = bool (*)(const char* path, cv::Mat* picture);
using WritePictureFn = bool (*)(const char* path, const cv::Mat* picture);
}
inline constexpr const char* kReadPictureSymbol = "kavrin_read_picture";
inline constexpr const char* kWritePictureSymbol = "kavrin_write_picture";
inline constexpr const char* kPictureModuleName = "kavrin_picture_files.so";

struct PictureFiles {
  ReadPictureFn read = nullptr;
  WritePictureFn write = nullptr;
};

// Loads the module once: from the program's own directory (a build tree), else from the
// installed library directory. On failure returns false and says why in `error`.
bool LoadPictureFiles(PictureFiles* files, std::string* error);

}  // namespace kavrin::cli
