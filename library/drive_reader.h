#pragma once
// Reads the fixes of a drive's clips on a thread of its own, so that a long drive (hundreds of
// text-stream clips, each read through the whole file) never holds up the window.
#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "library/drives.h"

namespace kavrin {

class DriveReader {
 public:
  using Result = std::vector<std::pair<int, std::vector<GpsFix>>>;  // clip index, fixes

  DriveReader() = default;
  DriveReader(const DriveReader&) = delete;
  DriveReader& operator=(const DriveReader&) = delete;
  ~DriveReader() { Stop(); }

  // Reads every source on the reader's thread, then calls `done` there with the fixes (not
  // when stopped first). One read at a time: a running one is stopped.
  void Start(std::vector<std::pair<int, FixSource>> sources, std::function<void(Result)> done);
  // Stops between two files and waits for the thread; `done` is not called after this.
  void Stop();

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

}  // namespace kavrin
