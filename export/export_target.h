#pragma once
// The output file of an export: written under a hidden name beside the target and given
// the target's name only when complete, so that a cancelled, failed or full-disk export
// leaves nothing behind and an existing file is replaced only when the user agreed.
#include <string>

namespace kavrin {

class ExportTarget {
 public:
  enum { kOk = 0, kExists = 1, kFailed = 2, kDiskFull = 3 };

  ExportTarget() = default;
  ExportTarget(const ExportTarget&) = delete;
  ExportTarget& operator=(const ExportTarget&) = delete;
  ~ExportTarget() { Discard(); }

  // Checks the target and creates the hidden file; `why` gets a sentence on failure.
  int Create(const std::string& out_path, bool overwrite, std::string* why);
  const std::string& temp_path() const { return temp_; }
  std::string display_name() const;
  // Makes the written file durable and gives it the target's name.
  int Publish(std::string* why);
  // Removes the hidden file unless it was published.
  void Discard();

 private:
  std::string out_, temp_;
  bool overwrite_ = false;
};

}  // namespace kavrin
