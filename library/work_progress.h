#pragma once
// Progress of the library's long work (scanning a card of thousands of clips, repairing a
// large interrupted recording), told to whoever shows it: the loading window, the command
// line. Reports go to the sink of the current thread's innermost ScopedWorkProgress; without
// one they cost nothing.
#include <cstdint>
#include <functional>
#include <string>

namespace kavrin {

struct WorkProgress {
  int files_done = 0, files_total = 0;            // files of the scan looked at, of all it found
  std::string repairing;                          // the file being repaired; empty when none
  std::uint64_t bytes_done = 0, bytes_total = 0;  // of that repair
};

using WorkProgressSink = std::function<void(const WorkProgress&)>;

class ScopedWorkProgress {
 public:
  explicit ScopedWorkProgress(WorkProgressSink sink);
  ~ScopedWorkProgress();
  ScopedWorkProgress(const ScopedWorkProgress&) = delete;
  ScopedWorkProgress& operator=(const ScopedWorkProgress&) = delete;

 private:
  WorkProgressSink sink_;
  ScopedWorkProgress* outer_;
  WorkProgress state_;
  friend void ReportScanFiles(int, int);
  friend void ReportRepair(const std::string&, std::uint64_t, std::uint64_t);
};

// Called by the scan and the repair.
void ReportScanFiles(int done, int total);
// `path` empty: the repair has ended.
void ReportRepair(const std::string& path, std::uint64_t done, std::uint64_t total);

}  // namespace kavrin
