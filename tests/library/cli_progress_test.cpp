// Progress of long scans and repairs: what the library reports, and how the command line
// shows it on a terminal, in a log, and not at all with --quiet.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/progress_output.h"
#include "library/data_dir.h"
#include "library/work_progress.h"
#include "tests/library/test_support.h"

namespace kavrin {
namespace {

using cli::ProgressOutput;
using fixtures::Generation;
using test::TempDir;

// What a ProgressOutput wrote, read back from a temporary file (no terminal).
class Captured {
 public:
  // The temporary file vanishes when it is closed. A Captured must outlive the ProgressOutput that
  // writes to it, which is why the tests put the latter in an inner block.
  Captured() : file_(std::tmpfile()) {}
  ~Captured() { std::fclose(file_); }
  std::FILE* file() { return file_; }
  // Flushing and rewinding are needed to change from writing to reading. Each call starts again at
  // the beginning, so it can be called more than once.
  std::string Text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) text.append(buf, n);
    return text;
  }

 private:
  std::FILE* file_;
};

// Splits at newlines and drops whatever follows the last one: "a\nb\nc" gives "a" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  return lines;
}

// A state without a repair: the path stays empty, which is how the tests tell the two kinds of
// state apart.
WorkProgress Scan(int done, int total) {
  WorkProgress p;
  p.files_done = done;
  p.files_total = total;
  return p;
}

// The file counts stay those of the scan around the repair, and the bytes describe the one file
// being repaired.
WorkProgress Repair(int done, int total, const std::string& path, std::uint64_t bytes,
                    std::uint64_t of) {
  WorkProgress p = Scan(done, total);
  p.repairing = path;
  p.bytes_done = bytes;
  p.bytes_total = of;
  return p;
}

TEST(CliProgress, BarTextCountsFilesAndNamesTheRepair) {
  // The second argument is the width of the bar in characters. With 3 of 10 files and a width of
  // 10, three are filled.
  EXPECT_EQ(cli::ProgressBarText(Scan(3, 10), 10), "[###.......] 3/10 files");
  EXPECT_EQ(cli::ProgressBarText(Scan(0, 4), 4), "[....] 0/4 files");
  EXPECT_EQ(cli::ProgressBarText(Scan(4, 4), 4), "[####] 4/4 files");
  // The bar shows the last part of the path only, and 50 of 200 bytes make 25%. In the next case a
  // byte total of 0 must give 0% and not a division by zero.
  EXPECT_EQ(
      cli::ProgressBarText(Repair(1, 4, "/card/NORMAL/2017_0125_103000_NOR_EXIT.AVI", 50, 200), 4),
      "[#...] 1/4 files, repairing 2017_0125_103000_NOR_EXIT.AVI 25%");
  // A repair alone (kavrin-cli repair) has no file count; a name's control bytes are escaped.
  EXPECT_EQ(cli::ProgressBarText(Repair(0, 0, "/x/a\x1b[2Jb.AVI", 0, 0), 4),
            "repairing a\\x1B[2Jb.AVI 0%");
}

TEST(CliProgress, PlainLinesAtEveryTenthAndEachQuarterOfARepair) {
  Captured out;
  {
    // The second argument is the quiet flag. A delay of zero lets output begin at once, so the
    // result does not depend on the speed of the machine.
    ProgressOutput p("scan", false, out.file(), std::chrono::milliseconds(0));
    // Set by hand, so that the test does not depend on where it runs.
    p.set_terminal(false);
    for (int i = 0; i <= 20; ++i) {
      p.Show(Scan(i, 20));
      if (i == 5) {
        // Steps of 10% jump over the quarter marks, so the lines come at the first step past them:
        // 30 for 25 and 80 for 75.
        for (std::uint64_t b = 0; b <= 100; b += 10) p.Show(Repair(5, 20, "/c/N_EXIT.AVI", b, 100));
        // The file count is the same as before the repair, so this must not print the count a
        // second time.
        p.Show(Scan(5, 20));  // the repair has ended
      }
    }
  }
  // The two kinds of line are checked apart, each against its own rule and in its own order.
  std::vector<std::string> repair_lines, count_lines;
  for (const std::string& l : Lines(out.Text()))
    (l.find("repairing") != std::string::npos ? repair_lines : count_lines).push_back(l);
  // A line when the repair enters another quarter: 0-24 %, 25-49 %, …, and its end.
  EXPECT_EQ(repair_lines, (std::vector<std::string>{
                              "scan: repairing /c/N_EXIT.AVI 0%",
                              "scan: repairing /c/N_EXIT.AVI 30%",
                              "scan: repairing /c/N_EXIT.AVI 50%",
                              "scan: repairing /c/N_EXIT.AVI 80%",
                              "scan: repairing /c/N_EXIT.AVI 100%",
                          }));
  // A tenth of 20 files is 2, so the lines run 0, 2, 4 up to 20, eleven in all.
  std::vector<std::string> want_counts;
  for (int i = 0; i <= 20; i += 2)
    want_counts.push_back("scan: " + std::to_string(i) + "/20 files");
  EXPECT_EQ(count_lines, want_counts);
  EXPECT_EQ(out.Text().find('\r'), std::string::npos) << "no bar outside a terminal";
}

TEST(CliProgress, TerminalBarIsRedrawnInPlaceAndEndsWithItsLastState) {
  Captured out;
  // The clock covers the block with the output object's end, as the last drawing may happen there.
  const auto start = std::chrono::steady_clock::now();
  {
    ProgressOutput p("scan", false, out.file(), std::chrono::milliseconds(0));
    p.set_terminal(true);
    for (int i = 0; i <= 5000; ++i) p.Show(Scan(i, 5000));
  }
  const auto took = std::chrono::steady_clock::now() - start;
  const std::string text = out.Text();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  // The first newline is also the last character, so the bar was redrawn on one line and closed
  // once.
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line only";
  // Each drawing returns to the line start and clears it, so a shorter text leaves no remains of a
  // longer one. At the end all 30 places are filled.
  EXPECT_NE(text.rfind("\r\033[K[" + std::string(30, '#') + "] 5000/5000 files\n"),
            std::string::npos);
  // Drawn at most ten times a second, besides the first and the last state.
  std::size_t draws = 0;
  // One carriage return stands for one drawing.
  for (std::size_t at = 0; (at = text.find('\r', at)) != std::string::npos; ++at) ++draws;
  const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(took).count() / 100;
  // Taking 250 ms allows 2 + 3 = 5 drawings. The allowance grows with the measured time, so a slow
  // machine does not fail the test.
  EXPECT_LE(draws, static_cast<std::size_t>(tenths) + 3) << text.size();
}

TEST(CliProgress, QuietAndShortWorkShowNothing) {
  Captured quiet, short_work;
  {
    ProgressOutput q("scan", true, quiet.file(), std::chrono::milliseconds(0));
    ProgressOutput s("scan", false, short_work.file());  // the usual delay of a second
    // Both kinds of output are tried, since the bar and the plain lines must each respect the
    // quiet flag and the delay.
    for (bool terminal : {false, true}) {
      q.set_terminal(terminal);
      s.set_terminal(terminal);
      for (int i = 0; i <= 10; ++i) {
        q.Show(Scan(i, 10));
        s.Show(Scan(i, 10));
      }
    }
  }
  EXPECT_EQ(quiet.Text(), "");
  EXPECT_EQ(short_work.Text(), "");
}

// The scan counts every file of every folder first, then tells each one and the repair of the
// interrupted recording among them.
TEST(WorkProgress, ScanTellsEveryFileAndTheRepair) {
  TempDir dir;
  for (const char* rel :
       {"card/NORMAL/2017_0125_103000_NOR_0001.AVI", "card/NORMAL/2017_0125_103100_NOR_0001.AVI",
        "card/EVENT/2017_0125_103000_EVT_0001.AVI"}) {
    test::fs::create_directories(test::fs::path(dir / rel).parent_path());
    ASSERT_TRUE(fixtures::WriteClip(dir / rel, test::SmallClip(Generation::kHeaderAtoms, 20)));
  }
  const std::string exit_name = dir / "card/NORMAL/2017_0125_103200_NOR_EXIT.AVI";
  ASSERT_TRUE(
      fixtures::WriteInterruptedClip(exit_name, test::SmallClip(Generation::kHeaderAtoms, 30)));
  // Taken before the scan, because the repair changes the length of the file and its name.
  const std::uint64_t exit_length = test::fs::file_size(exit_name);
  std::vector<WorkProgress> told;
  DataDirStruct lib;
  {
    // Reports reach the list only while this object lives. It holds a reference to the list, which
    // therefore has to be declared outside the block.
    ScopedWorkProgress scope([&](const WorkProgress& p) { told.push_back(p); });
    ASSERT_EQ(lib.ScanRecorderFolders(dir / "card"), 1);
  }
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.front().files_done, 0);
  // The three finished clips and the interrupted one. The total is already complete in the first
  // report.
  EXPECT_EQ(told.front().files_total, 4);
  EXPECT_EQ(told.back().files_done, 4);
  EXPECT_TRUE(told.back().repairing.empty());
  int last_done = 0, repair_reports = 0;
  bool repair_ended = false;
  for (const WorkProgress& p : told) {
    // The count may stay the same between reports, as it does during a repair, but it must never
    // go back.
    EXPECT_GE(p.files_done, last_done);
    last_done = p.files_done;
    if (!p.repairing.empty()) {
      ++repair_reports;
      // Reports carry the name the file had before the repair.
      EXPECT_EQ(p.repairing, exit_name);
      EXPECT_EQ(p.bytes_total, exit_length);
      EXPECT_LE(p.bytes_done, p.bytes_total);
    } else if (repair_reports > 0) {
      // A later report with an empty path is the sign that the repair is over. Without it a
      // display would go on showing the repair.
      repair_ended = true;
    }
  }
  EXPECT_GE(repair_reports, 1);
  EXPECT_TRUE(repair_ended);
  EXPECT_EQ(lib.clip_count(), 3);  // the continuous copy of the event is hidden by it

  // Nothing is told once the scope has gone.
  const std::size_t before = told.size();
  // A fresh library object scans the same folder again, so only the missing scope can explain that
  // nothing is told.
  DataDirStruct again;
  again.ScanRecorderFolders(dir / "card");
  EXPECT_EQ(told.size(), before);
}

TEST(WorkProgress, QuietFlagIsAcceptedAndChangesNoResult) {
  TempDir dir;
  test::fs::create_directories(test::fs::path(dir / "f"));
  ASSERT_TRUE(fixtures::WriteClip(dir / "f/2017_0125_103000_NOR_0001.AVI",
                                  test::SmallClip(Generation::kTextStream, 20)));
  const std::string cli = std::string(KAVRIN_CLI);
  // Error output is thrown away here but merged in for the quiet run below. If the quiet run
  // printed any progress, the two texts would differ.
  auto loud = test::Run(cli + " scan --json " + test::Quote(dir / "f") + " 2>/dev/null");
  auto quiet = test::Run(cli + " scan --json --quiet " + test::Quote(dir / "f") + " 2>&1");
  EXPECT_EQ(loud.status, 0);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, loud.out);
}

}  // namespace
}  // namespace kavrin
