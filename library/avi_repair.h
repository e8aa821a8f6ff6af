#pragma once
// In-place repair of AVI files the recorder left unfinished ("_EXIT" in the name): the
// index is rebuilt and the header's sizes and counts are written, then the file is renamed
// to "_RCVR.AVI".
#include <cstdint>
#include <string>

namespace kavrin {

// 1 when the file was consistent already or has been repaired, 0 when it was left
// untouched. `path` names the file afterwards (its new name when it got one).
int RepairInterruptedAvi(std::string& path);

// Brings the same recording's "_EXIT" copy in the sibling folder of the paired kind in line
// with a repaired "strd" file (its length and first 51,200 bytes) and gives it its
// "_RCVR.AVI" name. `kind` is the repaired clip's kind bit.
void PropagateRepair(const std::string& repaired_path, const std::string& new_file_name, int kind,
                     std::uint64_t repaired_length);

// Renames without ever replacing an existing file; the content must already be on disk.
bool RenameNoReplace(const std::string& from, const std::string& to);

// Child of `folder` named `name`: the exact name when it exists, else the first entry whose
// name matches without regard to case; empty when there is none.
std::string FindChildIgnoreCase(const std::string& folder, const std::string& name);

}  // namespace kavrin
