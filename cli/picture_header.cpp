/*
 * Finds a picture's width and height by trying the PNG, BMP and JPEG layouts in turn on a block of
 * bytes. The file version feeds it a growing prefix until one layout answers. That works only if a
 * parser returns false for a prefix that is too short, and never a size that more bytes would
 * change.
 */
#include "cli/picture_header.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace kavrin::cli {
namespace {

std::uint32_t Be16(const std::uint8_t* p) { return (p[0] << 8) | p[1]; }
// The top byte is widened to unsigned first: as an int, 0x80 shifted by 24 would not fit.
std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
std::uint32_t Le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}

bool Png(const std::uint8_t* d, std::size_t n, PictureSize* out) {
  static const std::uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 24 bytes cover the signature (8), the chunk length and type (4 each), and the width and height
  // (4 each).
  if (n < 24 || !std::equal(kSig, kSig + 8, d)) return false;
  if (!std::equal(d + 12, d + 16, reinterpret_cast<const std::uint8_t*>("IHDR"))) return false;
  out->width = Be32(d + 16);
  out->height = Be32(d + 20);
  return true;
}

bool Bmp(const std::uint8_t* d, std::size_t n, PictureSize* out) {
  if (n < 26 || d[0] != 'B' || d[1] != 'M') return false;
  const std::uint32_t header = Le32(d + 14);
  if (header == 12) {  // the old core header carries 16-bit sizes
    out->width = Le16(d + 18);
    out->height = Le16(d + 20);
    return true;
  }
  const auto w = static_cast<std::int32_t>(Le32(d + 18));
  const auto h = static_cast<std::int32_t>(Le32(d + 22));  // negative: top-down rows
  // Negated in 64 bits, because the positive of -2147483648 does not fit in 32.
  out->width = w < 0 ? -static_cast<std::int64_t>(w) : w;
  out->height = h < 0 ? -static_cast<std::int64_t>(h) : h;
  return header >= 40;
}

// C4, C8 and CC lie in the same range but are not frame headers: Huffman tables, a reserved code
// and arithmetic conditioning.
bool IsStartOfFrame(std::uint8_t m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Walks from marker to marker, skipping each segment by its length, until a frame header turns up.
bool Jpeg(const std::uint8_t* d, std::size_t n, PictureSize* out) {
  if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
  std::size_t i = 2;
  while (i + 1 < n) {
    if (d[i] != 0xFF) return false;
    while (i < n && d[i] == 0xFF) ++i;  // fill bytes
    if (i >= n) return false;
    const std::uint8_t marker = d[i++];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0xD9 || marker == 0xDA) return false;  // no frame header before the data
    if (n - i < 2) return false;
    const std::uint32_t length = Be16(d + i);
    // The length counts its own two bytes, so a smaller one is malformed.
    if (length < 2) return false;
    if (IsStartOfFrame(marker)) {
      // Length (2), precision (1), height (2) and width (2) make the seven bytes needed.
      if (length < 7 || n - i < 7) return false;
      out->height = Be16(d + i + 3);
      out->width = Be16(d + i + 5);
      return out->height > 0;  // 0: the height comes after the data, which is not supported
    }
    // This may pass the end of the block; the loop then stops with false, and the file reader
    // comes back with more bytes.
    i += length;
  }
  return false;
}

}  // namespace

bool ReadPictureSize(const std::uint8_t* data, std::size_t size, PictureSize* out) {
  *out = PictureSize{};
  return Png(data, size, out) || Bmp(data, size, out) || Jpeg(data, size, out);
}

// Reads up to 4096 bytes, then 16384, 65536, 262144 and at last 1048576, adding to what it has and
// parsing again from the start. A false answer doesn't say whether more bytes would help, so files
// of other kinds are read up to the limit too.
bool ReadPictureFileSize(const std::string& path, PictureSize* out) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return false;
  // JPEG headers may carry large metadata segments before the frame header.
  constexpr std::size_t kHeaderLimit = 1 << 20;
  std::vector<std::uint8_t> bytes;
  std::size_t want = 4096;
  while (true) {
    const std::size_t had = bytes.size();
    bytes.resize(want);
    const std::size_t got = std::fread(bytes.data() + had, 1, want - had, f.get());
    bytes.resize(had + got);
    if (ReadPictureSize(bytes.data(), bytes.size(), out)) return true;
    // A short read means the end of the file or an error, so a further round would bring nothing.
    if (got == 0 || bytes.size() < want || want >= kHeaderLimit) return false;
    want *= 4;
  }
}

}  // namespace kavrin::cli
