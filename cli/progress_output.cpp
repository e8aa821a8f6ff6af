/*
 * Shows the progress states passed to Show, either as one bar redrawn in place or as separate
 * lines when the output is no terminal. Both ways remember what was last shown and skip states
 * that add nothing new. The destructor completes the bar, so the object should end before other
 * text goes to the same terminal.
 */
#include "cli/progress_output.h"

#include <unistd.h>

#include "cli/name_text.h"

namespace kavrin::cli {
namespace {

// Terminals redraw a bar this often at most; the last state is always drawn.
constexpr std::chrono::milliseconds kRedraw{100};

// An unknown total of 0 counts as 0 percent rather than dividing by zero.
int Percent(std::uint64_t done, std::uint64_t total) {
  return total ? static_cast<int>(done * 100 / total) : 0;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// With 7 of 20 files and a width of 30, 7 * 30 / 20 gives 10 '#' and 20 dots. files_done must lie
// between 0 and files_total, or the string lengths make no sense.
std::string ProgressBarText(const WorkProgress& p, int width) {
  std::string text;
  if (p.files_total > 0) {
    const int filled = static_cast<int>(std::int64_t(p.files_done) * width / p.files_total);
    text = "[" + std::string(filled, '#') + std::string(width - filled, '.') + "] " +
           std::to_string(p.files_done) + "/" + std::to_string(p.files_total) + " files";
  }
  if (!p.repairing.empty()) {
    if (!text.empty()) text += ", ";
    text += "repairing " + DisplayName(BaseName(p.repairing)) + " " +
            std::to_string(Percent(p.bytes_done, p.bytes_total)) + "%";
  }
  return text;
}

ProgressOutput::ProgressOutput(std::string command, bool quiet, std::FILE* out,
                               std::chrono::milliseconds delay)
    : command_(std::move(command)),
      enabled_(!quiet),
      out_(out),
      terminal_(::isatty(::fileno(out)) == 1),
      shown_from_(std::chrono::steady_clock::now() + delay) {}

ProgressOutput::~ProgressOutput() {
  if (bar_shown_) {
    // Return to the line start, erase it, draw the last state and end the line, so that later
    // output begins on a fresh one.
    std::fputs(("\r\033[K" + last_bar_ + "\n").c_str(), out_);
    std::fflush(out_);
  }
}

void ProgressOutput::Line(const std::string& text) {
  std::fprintf(out_, "%s: %s\n", command_.c_str(), text.c_str());
  std::fflush(out_);
}

void ProgressOutput::Show(const WorkProgress& p) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // The state is dropped, not stored; the first call after the delay draws whatever is current
  // then.
  if (now < shown_from_) return;
  if (terminal_) {
    const std::string bar = ProgressBarText(p, 30);
    // The completed scan is exempt from the redraw interval, as no later call might come to draw
    // it.
    const bool last = p.files_total > 0 && p.files_done == p.files_total && p.repairing.empty();
    // A bar with unchanged text is skipped; a changed one waits out the interval unless a
    // different repair has begun.
    if (bar == last_bar_ || (!last && now - last_draw_ < kRedraw && p.repairing == repairing_))
      return;
    repairing_ = p.repairing;
    last_bar_ = bar;
    last_draw_ = now;
    bar_shown_ = true;
    std::fputs(("\r\033[K" + bar).c_str(), out_);
    std::fflush(out_);
    return;
  }
  // Plain lines: the count at every tenth of the scan, each repair with its quarters.
  if (p.repairing != repairing_) {
    repairing_ = p.repairing;
    // Each new repair thus gets a first line, even at 0%.
    last_quarter_ = -1;
  }
  if (!p.repairing.empty()) {
    // 0 to 24% is quarter 0, 99% is 3 and 100% is 4, so a repair takes five lines at most while
    // its percentage only rises.
    const int quarter = Percent(p.bytes_done, p.bytes_total) / 25;
    if (quarter != last_quarter_) {
      last_quarter_ = quarter;
      Line("repairing " + DisplayName(p.repairing) + " " +
           std::to_string(Percent(p.bytes_done, p.bytes_total)) + "%");
    }
    return;
  }
  if (p.files_total <= 0) return;
  // 37 of 200 files gives 370 / 200 = 1. A line comes only when this number changes, with the real
  // count and not the rounded tenth.
  const int decile = static_cast<int>(std::int64_t(p.files_done) * 10 / p.files_total);
  if (decile != last_decile_) {
    last_decile_ = decile;
    Line(std::to_string(p.files_done) + "/" + std::to_string(p.files_total) + " files");
  }
}

}  // namespace kavrin::cli
