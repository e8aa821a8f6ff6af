#pragma once
// Naming rules of a snapshot: one chosen name gives a front "-CH1." and a rear "-CH2." file
// with the same three-letter extension, which also picks the image format. No window code.
#include <cstddef>
#include <string>

namespace kavrin {

// The save dialog's filter, in the wx wildcard form, and its default extension.
inline constexpr char kSnapshotWildcard[] =
    "JPEG File (*.jpg)|*.jpg|Bitmap File (*.bmp)|*.bmp|PNG File (*.png)|*.png";
inline constexpr char kSnapshotDefaultExtension[] = "jpg";

struct SnapshotNames {
  std::string front;      // base + "-CH1." + extension
  std::string rear;       // base + "-CH2." + extension
  std::string extension;  // what follows the file name's last dot (empty without one)
  bool too_long = false;  // a final file name or path longer than the file system takes
};

// The longest file name and path the file systems here take, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;
inline constexpr std::size_t kMaxPathBytes = 4095;

// `chosen` is a UTF-8 path. The extension is what follows the last dot of its file name, of
// any length; base is the path without it. Nothing is cut: a name that comes out too long
// for the file system is marked so that the user can be told.
SnapshotNames SnapshotFileNames(const std::string& chosen);

// The save dialog's first name: the clip's file name without its extension and the position
// as minutes and seconds, "<clip>_<mm>m<ss>s.jpg"; "snapshot.jpg" without a clip.
std::string SnapshotInitialName(const std::string& clip_path, double seconds);

enum class SnapshotFormat { None, Jpeg, Bmp, Png };
// "jpg", "jpeg", "bmp" or "png" in any letter case; None for anything else.
SnapshotFormat SnapshotFormatForExtension(const std::string& extension);

// A chosen name without an image extension gets the one of the filter in use (0 jpg,
// 1 bmp, 2 png; the default extension for other indexes), as a save dialog with a default
// extension does; a typed image extension is kept and names the format.
std::string WithDefaultExtension(const std::string& chosen, int filter_index);

}  // namespace kavrin
