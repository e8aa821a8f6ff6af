/*
 * Interprets the program's arguments and decides what a start does when another copy is running.
 * CommandLineTargets returns nothing for an uninstall run; otherwise it sorts the arguments into
 * the tile option, folders and files, using AbsolutePath for the paths and CardFolderOf for the
 * folder of a file. It reads the file system but opens nothing and keeps no state.
 */
#include "shell/startup.h"

#include <filesystem>

#include "library/data_dir.h"

namespace kavrin {

bool IsUninstallCommandLine(const std::vector<std::string>& args) {
  if (args.size() != 1) return false;
  static const char kWord[] = "uninstall";
  const std::string& a = args[0];
  if (a.size() != sizeof kWord - 1) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    // Only ASCII letters are folded, so the result does not depend on the locale.
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != kWord[i]) return false;
  }
  return true;
}

namespace {

std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  auto absolute = std::filesystem::absolute(path, ec);
  if (ec) return path;
  std::string text = absolute.lexically_normal().string();
  // "dir/." normalises to "dir/"; the folder's name is the same without the slash.
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

// For /a/b/clip the folder is /a/b and the candidate root /a, which is returned only if it is
// recognised as a recorder root. The parent of "/" is "/" itself, hence the comparison of the two.
std::string CardFolderOf(const std::string& file) {
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  const std::filesystem::path root = folder.parent_path();
  if (!root.empty() && folder != root && DataDirStruct::IsRecorderRoot(root.string()))
    return root.string();
  return folder.string();
}

CommandLineOpen CommandLineTargets(const std::vector<std::string>& args) {
  CommandLineOpen open;
  if (IsUninstallCommandLine(args)) return open;
  // Set by the first existing folder or file, which fixes open.folder; later arguments only join
  // the lists.
  bool decided = false;
  static const std::string kTilesOption = "--map-tiles";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.empty()) continue;
    // Options are handled before the file system is asked, so they never count as paths. The
    // separate form also consumes the next argument; as the last argument it has no effect.
    if (arg == kTilesOption) {
      if (i + 1 < args.size()) open.map_tile_file = AbsolutePath(args[++i]);
      continue;
    }
    if (arg.rfind(kTilesOption + "=", 0) == 0) {
      open.map_tile_file = AbsolutePath(arg.substr(kTilesOption.size() + 1));
      continue;
    }
    std::error_code ec;
    const auto status = std::filesystem::status(arg, ec);
    if (ec) continue;
    const std::string path = AbsolutePath(arg);
    if (std::filesystem::is_directory(status) || std::filesystem::is_regular_file(status))
      open.paths.push_back(path);
    if (std::filesystem::is_directory(status)) {
      if (!decided) open.folder = path;
      decided = true;
    } else if (std::filesystem::is_regular_file(status)) {
      if (!decided) open.folder = CardFolderOf(path);
      decided = true;
      open.files.push_back(path);
    }
  }
  return open;
}

SecondStart DecideSecondStart(bool uninstall, bool main_window_found, bool message_box_open) {
  // An uninstall run never starts a viewer, even when the running copy has no window yet.
  if (!main_window_found) return uninstall ? SecondStart::kEnd : SecondStart::kStartNormally;
  if (uninstall) return SecondStart::kCloseFirst;
  return message_box_open ? SecondStart::kBeep : SecondStart::kShowFirst;
}

}  // namespace kavrin
