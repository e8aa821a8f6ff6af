#pragma once
// An export on a thread of its own, for a window that shows its progress and may cancel it.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "export/video_export.h"

namespace kavrin {

class ExportJob {
 public:
  // The request's record must stay alive until the job has finished.
  explicit ExportJob(const ExportRequest& request);
  ~ExportJob();  // cancels and waits
  ExportJob(const ExportJob&) = delete;
  ExportJob& operator=(const ExportJob&) = delete;

  void Start();
  void Cancel() { cancel_.store(true); }
  void Wait();
  bool finished() const { return finished_.load(); }
  double fraction() const { return fraction_.load(); }
  // Seconds still needed at the pace so far; negative while too little is done to tell.
  double SecondsLeft() const;
  // Valid once finished.
  int result() const { return result_.load(); }
  std::string error() const;
  ExportSummary summary() const;

 private:
  ExportRequest request_;
  std::thread thread_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> finished_{false};
  std::atomic<double> fraction_{0};
  std::atomic<int> result_{EXPORT_FAILED};
  std::chrono::steady_clock::time_point started_;
  mutable std::mutex lock_;  // error_ and summary_
  std::string error_;
  ExportSummary summary_;
};

// "mm:ss" of a number of seconds (rounded up), for the time left.
std::string FormatTimeLeft(double seconds);

}  // namespace kavrin
