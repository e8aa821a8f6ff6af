#pragma once
// Progress of a long scan or repair on standard error: one bar redrawn in place on a terminal,
// plain lines otherwise (a log or a pipe reads them one by one), nothing with --quiet.
// Work done within the first second shows none: only long work is worth watching.
// Standard output stays the result's alone.
#include <chrono>
#include <cstdio>
#include <string>

#include "library/work_progress.h"

namespace kavrin::cli {

class ProgressOutput {
 public:
  // `command` begins each plain line ("scan", "repair").
  ProgressOutput(std::string command, bool quiet, std::FILE* out = stderr,
                 std::chrono::milliseconds delay = std::chrono::seconds(1));
  ~ProgressOutput();
  ProgressOutput(const ProgressOutput&) = delete;
  ProgressOutput& operator=(const ProgressOutput&) = delete;

  // Set before the work; false for --quiet.
  bool enabled() const { return enabled_; }
  // Whether `out` is a terminal; tests choose.
  void set_terminal(bool terminal) { terminal_ = terminal; }
  void Show(const WorkProgress& p);

 private:
  void Line(const std::string& text);
  std::string command_;
  bool enabled_;
  std::FILE* out_;
  bool terminal_;
  std::chrono::steady_clock::time_point shown_from_;
  bool bar_shown_ = false;
  std::string last_bar_;
  std::chrono::steady_clock::time_point last_draw_{};
  int last_decile_ = -1;   // plain lines: tenths of the scan told so far
  int last_quarter_ = -1;  // and quarters of the repair
  std::string repairing_;  // the repair being told
};

// Text of one progress state (the bar's text and the plain lines' parts); `width` is the
// bar's width in characters.
std::string ProgressBarText(const WorkProgress& p, int width);

}  // namespace kavrin::cli
