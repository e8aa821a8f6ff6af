#pragma once
// The decisions of start-up that need no window, kept apart so they can be tested.
#include <string>
#include <vector>

namespace kavrin {

// True when the command line (the arguments after the program name) is exactly the one word
// "uninstall" in any case; nothing is trimmed, and a second argument makes it a normal start.
bool IsUninstallCommandLine(const std::vector<std::string>& args);

// The folder given as the only argument, when it names an existing folder; else empty.
std::string CommandLineFolder(const std::vector<std::string>& args);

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
