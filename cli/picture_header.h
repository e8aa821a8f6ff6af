#pragma once
// The size of a PNG, JPEG or BMP picture read from its header alone, so that a small file
// that claims a huge picture is refused before anything is decoded.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kavrin::cli {

struct PictureSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// False when the bytes are not the start of a PNG, JPEG or BMP picture whose size they give.
bool ReadPictureSize(const std::uint8_t* data, std::size_t size, PictureSize* out);
// The same for a file; only its first bytes are read (JPEG markers are followed).
bool ReadPictureFileSize(const std::string& path, PictureSize* out);

// The largest picture the recorder makes is 1920x1080; pictures are taken up to four times
// its pixels (3840x2160), which the filter handles in well under a gigabyte.
constexpr std::int64_t kMaxDefogPixels = 4LL * 1920 * 1080;

}  // namespace kavrin::cli
