/*
 * Derives the front and rear file names, the extension and the image format from one chosen name
 * by text rules alone, without touching the disk. Positions are counted in characters and turned
 * into byte offsets, so a cut never splits a UTF-8 sequence.
 */
#include "shell/snapshot_names.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace kavrin {

namespace {

// Byte offsets of the characters of a UTF-8 text (continuation bytes do not start one).
std::vector<std::size_t> CharacterStarts(const std::string& s) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
  return starts;
}

}  // namespace

SnapshotNames SnapshotFileNames(const std::string& chosen) {
  const std::vector<std::size_t> starts = CharacterStarts(chosen);
  const long n = static_cast<long>(starts.size());
  // The cut is by position and no dot is searched for: "/tmp/shot.jpg" has 13 characters, so the
  // base is the first 9, "/tmp/shot", and the front file "/tmp/shot-CH1.jpg". A 300-character name
  // keeps 250.
  const long base_chars = std::max(0L, std::min(n, 254L) - 4);
  const std::string base = chosen.substr(
      0, base_chars < n ? starts[static_cast<std::size_t>(base_chars)] : chosen.size());
  const long ext_chars = std::min(n, 3L);
  const std::string extension = ext_chars > 0
                                    ? chosen.substr(starts[static_cast<std::size_t>(n - ext_chars)])
                                    : std::string();
  return {base + "-CH1." + extension, base + "-CH2." + extension, extension};
}

SnapshotFormat SnapshotFormatForExtension(const std::string& extension) {
  std::string e = extension;
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF.
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
  if (e == "jpg") return SnapshotFormat::Jpeg;
  if (e == "bmp") return SnapshotFormat::Bmp;
  if (e == "png") return SnapshotFormat::Png;
  return SnapshotFormat::None;
}

std::string WithDefaultExtension(const std::string& chosen, int filter_index) {
  const std::size_t slash = chosen.find_last_of('/');
  const std::string_view name =
      std::string_view(chosen).substr(slash == std::string::npos ? 0 : slash + 1);
  // Only the part after the last slash counts, so "/a.b/shot" under filter 2 becomes
  // "/a.b/shot.png".
  if (name.empty() || name.find('.') != std::string_view::npos) return chosen;
  static const char* const kExtensions[] = {"jpg", "bmp", "png"};
  const char* ext =
      filter_index >= 0 && filter_index < 3 ? kExtensions[filter_index] : kSnapshotDefaultExtension;
  return chosen + "." + ext;
}

}  // namespace kavrin
