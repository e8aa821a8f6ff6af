/*
 * Interprets the command-line arguments and decides what a second start does, from its parameters
 * and the file system alone.
 */
#include "shell/startup.h"

#include <filesystem>

namespace kavrin {

bool IsUninstallCommandLine(const std::vector<std::string>& args) {
  if (args.size() != 1) return false;
  static const char kWord[] = "uninstall";
  const std::string& a = args[0];
  if (a.size() != sizeof kWord - 1) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    // Folds ASCII letters only, so the result does not depend on the locale.
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != kWord[i]) return false;
  }
  return true;
}

std::string CommandLineFolder(const std::vector<std::string>& args) {
  // The uninstall word wins even when a folder of that name exists.
  if (args.size() != 1 || IsUninstallCommandLine(args) || args[0].empty()) return {};
  std::error_code ec;
  if (!std::filesystem::is_directory(args[0], ec)) return {};
  auto absolute = std::filesystem::absolute(args[0], ec);
  // Falls back to the path as given when it cannot be made absolute.
  return ec ? args[0] : absolute.lexically_normal().string();
}

SecondStart DecideSecondStart(bool uninstall, bool main_window_found, bool message_box_open) {
  // An uninstall run never starts a viewer, even when the running copy has no window yet.
  if (!main_window_found) return uninstall ? SecondStart::kEnd : SecondStart::kStartNormally;
  // Uninstall is tested before the message box, so an open box does not stop the running copy from
  // being closed.
  if (uninstall) return SecondStart::kCloseFirst;
  return message_box_open ? SecondStart::kBeep : SecondStart::kShowFirst;
}

}  // namespace kavrin
