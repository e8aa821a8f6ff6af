#pragma once
// The decisions of start-up that need no window, kept apart so they can be tested.
#include <string>
#include <vector>

namespace kavrin {

// True when the command line (the arguments after the program name) is exactly the one word
// "uninstall" in any case; nothing is trimmed, and a second argument makes it a normal start.
bool IsUninstallCommandLine(const std::vector<std::string>& args);

// What the command line (or a file manager's "%F") asks to open. The first argument that
// names an existing folder or file decides: a folder is opened as the card; a file opens the
// folder it lies in (the card root when that folder is one of a recorder card's kind folders)
// and plays. Every existing file is listed; arguments naming nothing are ignored. Paths are
// absolute, so that they keep their meaning when handed to a copy with another working folder.
// "--map-tiles" names the map's local tile file for this run and is no path to open.
struct CommandLineOpen {
  std::string folder;
  std::vector<std::string> files;
  std::vector<std::string> paths;  // every existing argument, absolute, in order
  std::string map_tile_file;       // --map-tiles=FILE or --map-tiles FILE, absolute
  bool empty() const { return folder.empty(); }
};
CommandLineOpen CommandLineTargets(const std::vector<std::string>& args);

// The folder a recording is opened with: its own, or the recorder card root above it.
std::string CardFolderOf(const std::string& file);

// What a start does when another copy holds the single-instance lock.
enum class SecondStart {
  kStartNormally,  // the other copy has no main window (starting up, or stuck): run anyway
  kEnd,            // uninstall, but no main window to close: end silently
  kCloseFirst,     // uninstall: tell the user, close the running copy, end
  kBeep,           // the running copy shows a message box: only beep, end
  kShowFirst,      // tell the user, show and raise the running copy, end
};
SecondStart DecideSecondStart(bool uninstall, bool main_window_found, bool message_box_open);

}  // namespace kavrin
