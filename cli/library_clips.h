#pragma once
// The clips of a command-line input, found as the viewer finds them: a file is classified as
// a file the user opens; a recorder root is scanned with its five folders, any other
// folder with its own entries. Interrupted files are repaired on the way.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "cli/library_cli.h"
#include "cli/name_text.h"
#include "library/data_dir.h"

namespace kavrin::cli {

class CountingRows : public ClipListControl {
 public:
  int InsertItem(const std::string&) override { return rows_++; }
  void SetItemText(int, int, const std::string&) override {}
  void SetItemData(int, const std::string*) override {}

 private:
  int rows_ = 0;
};

// Keys in key order; false (with a message) when the input is neither a clip nor a folder.
inline bool CollectClips(DataDirStruct& lib, const std::string& input,
                         std::vector<std::string>* keys, std::string* error) {
  const std::string path = AbsolutePath(input);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    *error = DisplayName(input) + ": no such file or folder";
    return false;
  }
  DiagnosticsToStderr quiet;
  if (S_ISDIR(st.st_mode)) {
    CountingRows rows;
    if (DataDirStruct::IsRecorderRoot(path))
      lib.ScanRecorderFolders(path);
    else
      lib.AddFolderEntries(path, &rows);
  } else {
    std::string key;
    if (lib.ClassifyRecording(path, DUP_EQUAL_PATH, &key) <= 1) {
      *error = DisplayName(input) + ": not a recording";
      return false;
    }
  }
  for (const auto& [key, rec] : lib.clips()) keys->push_back(key);
  return true;
}

}  // namespace kavrin::cli
