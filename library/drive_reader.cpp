/*
 * Runs at most one background read of clip fixes, using a stop flag that the thread checks before
 * each file and again before handing over its result.
 */
#include "library/drive_reader.h"

namespace kavrin {

void DriveReader::Start(std::vector<std::pair<int, FixSource>> sources,
                        std::function<void(Result)> done) {
  // Joining first matters: assigning to a still joinable std::thread terminates the process, and
  // clearing the flag earlier could let the old read run on.
  Stop();
  stop_.store(false);
  thread_ = std::thread([this, sources = std::move(sources), done = std::move(done)] {
    Result result;
    result.reserve(sources.size());
    for (const auto& [clip, source] : sources) {
      if (stop_.load()) return;
      result.emplace_back(clip, ReadFixes(source));
    }
    if (!stop_.load() && done) done(std::move(result));
  });
}

void DriveReader::Stop() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

}  // namespace kavrin
