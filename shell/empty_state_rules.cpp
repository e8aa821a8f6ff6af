#include "shell/empty_state_rules.h"

#include <filesystem>

namespace kavrin {

EmptyHint EmptyStateHint(EmptyCause cause, bool folder_empty, int rows, bool playing) {
  // The card is still being looked for at start: a hint would flash up before the browser.
  if (rows > 0 || playing || cause == EmptyCause::kStart) return {};
  switch (cause) {
    case EmptyCause::kNoCard:
      return {IDS_HINT_NO_CARD, IDS_HINT_OPEN};
    case EmptyCause::kCancelled:
      return {IDS_HINT_CANCELLED, IDS_HINT_OPEN};
    case EmptyCause::kFolder:
      return {folder_empty ? IDS_HINT_FOLDER_EMPTY : IDS_HINT_NO_RECORDINGS, IDS_HINT_OPEN};
    default:
      return {0, IDS_HINT_OPEN};
  }
}

bool FolderHasNoEntries(const std::string& path) {
  std::error_code ec;
  std::filesystem::directory_iterator it(path, ec);
  return ec || it == std::filesystem::directory_iterator();
}

double FixSpeed(char status, double speed) { return status == 'A' ? speed : -1; }

}  // namespace kavrin
