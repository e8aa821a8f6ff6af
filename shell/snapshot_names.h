#pragma once
// Naming rules of a snapshot: one chosen name gives a front "-CH1." and a rear "-CH2." file
// with the same three-letter extension, which also picks the image format. No window code.
#include <string>

namespace kavrin {

// The save dialog's filter, in the wx wildcard form, and its default extension.
inline constexpr char kSnapshotWildcard[] =
    "JPEG File (*.jpg)|*.jpg|Bitmap File (*.bmp)|*.bmp|PNG File (*.png)|*.png";
inline constexpr char kSnapshotDefaultExtension[] = "jpg";

struct SnapshotNames {
  std::string front;      // base + "-CH1." + extension
  std::string rear;       // base + "-CH2." + extension
  std::string extension;  // the last three characters of the chosen name
};

// `chosen` is UTF-8; lengths count characters. base := the first min(n, 254) - 4 characters
// (never fewer than none), extension := the last three characters of the whole name.
SnapshotNames SnapshotFileNames(const std::string& chosen);

enum class SnapshotFormat { None, Jpeg, Bmp, Png };
// "jpg", "bmp" or "png" in any letter case; None for anything else.
SnapshotFormat SnapshotFormatForExtension(const std::string& extension);

// A chosen name without any extension gets the one of the filter in use (0 jpg, 1 bmp,
// 2 png; the default extension for other indexes), as a save dialog with a default
// extension does.
std::string WithDefaultExtension(const std::string& chosen, int filter_index);

}  // namespace kavrin
