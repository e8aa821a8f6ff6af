/*
 * Runs ExportVideo on a worker thread, which reports through atomics and, for the error and
 * summary, under lock_. Start comes first, then the owner polls, and Wait or the destructor joins.
 */
#include "export/export_job.h"

#include <cmath>
#include <cstdio>

namespace kavrin {

ExportJob::ExportJob(const ExportRequest& request) : request_(request) {}

// The worker uses this object's members, so it must have ended before they are destroyed; the flag
// asks it to stop before the join.
ExportJob::~ExportJob() {
  Cancel();
  Wait();
}

void ExportJob::Start() {
  started_ = std::chrono::steady_clock::now();
  // Assigning over a joinable thread ends the program, so a second Start needs a Wait before it.
  thread_ = std::thread([this] {
    std::string error;
    ExportSummary summary;
    const int rc = ExportVideo(
        request_, [this](double f) { fraction_.store(f); }, &cancel_, &summary, &error);
    {
      std::lock_guard<std::mutex> hold(lock_);
      error_ = error;
      summary_ = summary;
    }
    result_.store(rc);
    // Published last: whoever sees finished() reads the result and the texts above.
    finished_.store(true);
  });
}

void ExportJob::Wait() {
  if (thread_.joinable()) thread_.join();
}

double ExportJob::SecondsLeft() const {
  const double f = fraction_.load();
  if (f < 0.02) return -1;
  const double spent =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  // 30 s spent at fraction 0.25 gives 30 * 0.75 / 0.25 = 90 s.
  return spent * (1 - f) / f;
}

std::string ExportJob::error() const {
  std::lock_guard<std::mutex> hold(lock_);
  return error_;
}

ExportSummary ExportJob::summary() const {
  std::lock_guard<std::mutex> hold(lock_);
  return summary_;
}

std::string FormatTimeLeft(double seconds) {
  if (seconds < 0) return "--:--";
  // Minutes are not folded into hours: 3600 s gives 60:00.
  const long s = static_cast<long>(std::ceil(seconds));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld", s / 60, s % 60);
  return buf;
}

}  // namespace kavrin
