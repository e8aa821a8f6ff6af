/*
 * Derives snapshot file names and picture formats purely from strings, without looking at the file
 * system. The helpers split a path at its last slash and at the last dot inside the file name, and
 * the public functions build on them. Lengths are counted in bytes, not characters.
 */
#include "snapshot/snapshot_names.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

namespace kavrin {

namespace {

// Where the file name of a path starts.
std::size_t NameStart(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// The dot before the extension; npos when the file name has none (a leading dot names a
// hidden file, not an extension).
std::size_t ExtensionDot(std::string_view path) {
  // The dot has to lie inside the file name: in "/a.b/clip" it is at 2 and the name starts at 5,
  // so there is no extension.
  const std::size_t name = NameStart(path);
  const std::size_t dot = path.find_last_of('.');
  return dot == std::string_view::npos || dot <= name ? std::string_view::npos : dot;
}

bool TooLong(const std::string& path) {
  return path.size() > kMaxPathBytes || path.size() - NameStart(path) > kMaxFileNameBytes;
}

}  // namespace

SnapshotNames SnapshotFileNames(const std::string& chosen) {
  const std::size_t dot = ExtensionDot(chosen);
  const std::string base = dot == std::string::npos ? chosen : chosen.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : chosen.substr(dot + 1);
  // "trip.jpg" gives "trip-CH1.jpg" and "trip-CH2.jpg"; "trip" gives "trip-CH1." with a trailing
  // dot. One name over the limit marks the pair.
  SnapshotNames n{base + "-CH1." + extension, base + "-CH2." + extension, extension, false};
  n.too_long = TooLong(n.front) || TooLong(n.rear);
  return n;
}

std::string SnapshotInitialName(const std::string& clip_path, double seconds) {
  std::string stem = clip_path.substr(NameStart(clip_path));
  const std::size_t dot = ExtensionDot(stem);
  if (dot != std::string::npos) stem.resize(dot);
  if (stem.empty()) return std::string("snapshot.") + kSnapshotDefaultExtension;
  // Fractions are cut and negative times count as 0: 125.9 gives "_02m05s.". Minutes run past 59,
  // so 3700 seconds gives "_61m40s.".
  const long total = seconds > 0 ? static_cast<long>(seconds) : 0;
  char position[32];
  std::snprintf(position, sizeof position, "_%02ldm%02lds.", total / 60, total % 60);
  return stem + position + kSnapshotDefaultExtension;
}

SnapshotFormat SnapshotFormatForExtension(const std::string& extension) {
  std::string e = extension;
  // Taken as unsigned char because tolower is undefined for negative values, which UTF-8 bytes can
  // be in a plain char.
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
  if (e == "jpg" || e == "jpeg") return SnapshotFormat::Jpeg;
  if (e == "bmp") return SnapshotFormat::Bmp;
  if (e == "png") return SnapshotFormat::Png;
  return SnapshotFormat::None;
}

std::string WithDefaultExtension(const std::string& chosen, int filter_index) {
  // An empty path or one ending in a slash has no file name to extend.
  if (chosen.empty() || NameStart(chosen) == chosen.size()) return chosen;
  // An extension that names no image format is kept as part of the name: "trip.v2" with filter 1
  // becomes "trip.v2.bmp".
  if (SnapshotFormatForExtension(SnapshotFileNames(chosen).extension) != SnapshotFormat::None)
    return chosen;
  static const char* const kExtensions[] = {"jpg", "bmp", "png"};
  const char* ext =
      filter_index >= 0 && filter_index < 3 ? kExtensions[filter_index] : kSnapshotDefaultExtension;
  return chosen + "." + ext;
}

}  // namespace kavrin
