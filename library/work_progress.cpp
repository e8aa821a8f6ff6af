/*
 * Links a thread's scopes into a stack through outer_. A report updates the top scope's state and
 * passes the whole of it to the sink, so a repair report still carries the last file counts.
 */
#include "library/work_progress.h"

namespace kavrin {
namespace {
thread_local ScopedWorkProgress* g_current = nullptr;
}  // namespace

ScopedWorkProgress::ScopedWorkProgress(WorkProgressSink sink)
    : sink_(std::move(sink)), outer_(g_current) {
  g_current = this;
}

// Scopes must end in reverse order, on the thread that created them, or g_current is left wrong.
ScopedWorkProgress::~ScopedWorkProgress() { g_current = outer_; }

void ReportScanFiles(int done, int total) {
  ScopedWorkProgress* p = g_current;
  if (!p || !p->sink_) return;
  p->state_.files_done = done;
  p->state_.files_total = total;
  p->sink_(p->state_);
}

void ReportRepair(const std::string& path, std::uint64_t done, std::uint64_t total) {
  ScopedWorkProgress* p = g_current;
  if (!p || !p->sink_) return;
  p->state_.repairing = path;
  p->state_.bytes_done = path.empty() ? 0 : done;
  p->state_.bytes_total = path.empty() ? 0 : total;
  p->sink_(p->state_);
}

}  // namespace kavrin
