#pragma once
// What the panes say while there is nothing to play, and what the speed read-out shows for a
// fix: decisions without window code.
#include <string>

#include "library/string_ids.h"

namespace kavrin {

// How the list came to be empty: the last attempt to fill it.
enum class EmptyCause {
  kStart,        // nothing tried yet (the card is being looked for)
  kNoCard,       // no card at start, and the folder browser brought nothing
  kCancelled,    // the folder browser was closed without a folder
  kFolder,       // a folder was opened
  kListCleared,  // the user removed the rows
};

// Two lines: why the panes are empty (0: no such line) and what to do, as string ids of the
// resource library (IDS_HINT_...); both 0 when there is something to show.
struct EmptyHint {
  int reason = 0;
  int action = 0;
  bool shown() const { return action != 0; }
  bool operator==(const EmptyHint&) const = default;
};

// `folder_empty`: the opened folder holds no entry at all (only read for kFolder).
EmptyHint EmptyStateHint(EmptyCause cause, bool folder_empty, int rows, bool playing);

// True when `path` is a folder without any entry, or cannot be read as one.
bool FolderHasNoEntries(const std::string& path);

// The speed of a fix for the read-out: only a valid fix ('A') has one; -1 otherwise.
double FixSpeed(char status, double speed);

}  // namespace kavrin
