#pragma once
// In-place repair of AVI files the recorder left unfinished ("_EXIT" in the name): the
// index is rebuilt and the header's sizes and counts are written, then the file is renamed
// to "_RCVR.AVI". The RIFF size, which marks a file consistent, is written last, after
// everything else is on disk, so a repair killed at any point is finished by the next one.
#include <cstdint>
#include <string>

namespace kavrin {

enum RepairStatus {
  REPAIR_CONSISTENT = 0,  // nothing to rebuild (an unfinished rename is finished)
  REPAIR_DONE,            // index and header written
  REPAIR_UNTOUCHED,       // the file is as it was
  REPAIR_PARTIAL,         // a failed write could not be undone: run the repair again
};

struct RepairReport {
  int status = REPAIR_UNTOUCHED;
  // Why the file was left untouched, or why a repaired file kept its name; empty otherwise.
  std::string reason;
  bool renamed = false;
  bool write_protected = false;  // the file could not be opened for writing: read-only card
  bool write_failed = false;     // the card refused or failed a write the repair needed
  std::uint32_t front = 0, rear = 0, audio = 0, text = 0;  // chunks indexed
};

// The repair with what happened. `path` names the file afterwards.
RepairReport RepairInterruptedAviReport(std::string& path);

// 1 when the file was consistent already or has been repaired, 0 when it was left
// untouched. `path` names the file afterwards (its new name when it got one).
int RepairInterruptedAvi(std::string& path);

// Repairs the same recording's "_EXIT" copy in the sibling folder of the paired kind, by
// its own walk and index (a longer copy stays longer), and gives it its "_RCVR.AVI" name.
// `kind` is the repaired clip's kind bit; the length is no longer needed.
void PropagateRepair(const std::string& repaired_path, const std::string& new_file_name, int kind,
                     std::uint64_t repaired_length);

// Renames without ever replacing an existing file; the content must already be on disk.
bool RenameNoReplace(const std::string& from, const std::string& to);

// Child of `folder` named `name`: the exact name when it exists, else the first entry whose
// name matches without regard to case; empty when there is none.
std::string FindChildIgnoreCase(const std::string& folder, const std::string& name);

}  // namespace kavrin
