// The log's channels: what reaches standard error and standard output, byte for byte.
#include "platform/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace kavrin {
namespace {

struct Written {
  std::string err, out;
};

// Runs `write` with both streams captured, so text that lands on the wrong stream is seen as well
// as text that is missing. GoogleTest allows one capture of a stream at a time, so `write` must
// not start another, and it must return normally for the two captures to be ended.
template <typename Write>
Written Capture(Write write) {
  CaptureStdout();
  CaptureStderr();
  write();
  Written w;
  w.err = GetCapturedStderr();
  w.out = GetCapturedStdout();
  return w;
}

TEST(Log, EachChannelWritesItsTextUnchangedToItsStream) {
  const std::string long_name(5000, 'n');  // longer than any line buffer of the callers
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table may capture nothing; the long name
    // therefore reaches them as an argument.
    void (*write)(const std::string&);
    std::string err, out;
  };
  const Case cases[] = {
      {"fixed error text",
       [](const std::string&) { LogError("Failed to initialize VideoState!\n"); },
       "Failed to initialize VideoState!\n", ""},
      {"formatted error",
       [](const std::string&) { LogErrorf("[%d] READ Error, ic->pb->error = %d\n", 1, -5); },
       "[1] READ Error, ic->pb->error = -5\n", ""},
      {"long formatted error",
       [](const std::string& n) { LogErrorf("%s: could not find codec parameters\n", n.c_str()); },
       long_name + ": could not find codec parameters\n", ""},
      {"error without a line end", [](const std::string&) { LogError("no end"); }, "no end", ""},
      {"output text", [](const std::string&) { LogOutput("= GPSR_ATOM =\n"); }, "",
       "= GPSR_ATOM =\n"},
      {"formatted output with a carriage return",
       [](const std::string&) { LogOutputf("unknow stream type %X \r\n", 0x73647561u); }, "",
       "unknow stream type 73647561 \r\n"},
      {"empty format", [](const std::string&) { LogErrorf("%s", ""); }, "", ""},
  };
  for (const Case& c : cases) {
    const Written w = Capture([&] { c.write(long_name); });
    EXPECT_EQ(w.err, c.err) << c.what;
    EXPECT_EQ(w.out, c.out) << c.what;
  }
}

// ctest runs this binary once without and once with KAVRIN_DEBUG set.
TEST(Log, DebugTracesAppearOnlyWhenTheDebugVariableIsSet) {
  // Only null counts as unset: a variable set to an empty string still expects the traces.
  const bool wanted = std::getenv("KAVRIN_DEBUG") != nullptr;
  EXPECT_EQ(DebugLogEnabled(), wanted);
  const Written w = Capture([] { LogDebug("VK_SPACE!!!!!!!!!!!!!!!!\n"); });
  EXPECT_EQ(w.err, wanted ? "VK_SPACE!!!!!!!!!!!!!!!!\n" : "");
  EXPECT_EQ(w.out, "");
}

// Every thread repeats a letter of its own, so a line broken up by another thread shows as a wrong
// length or a foreign letter. Odd rounds use LogError and even ones LogErrorf, which must keep out
// of each other's lines too.
TEST(Log, LinesOfDifferentThreadsStayWhole) {
  constexpr int kThreads = 8, kLines = 50;
  const Written w = Capture([] {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([t] {
        // Threads 0 to 7 use 'a' to 'h'; with its line end each line is 3001 bytes.
        const std::string line = std::string(3000, static_cast<char>('a' + t)) + "\n";
        for (int i = 0; i < kLines; ++i) {
          if (i % 2)
            LogError(line);
          else
            LogErrorf("%s", line.c_str());
        }
      });
    // All threads must end inside the captured call: later output would miss the capture, and
    // destroying a joinable thread ends the program.
    for (std::thread& th : threads) th.join();
  });
  int lines = 0;
  // Steps from line end to line end: the first is found at 3000, so the next line starts at 3001.
  // Text after the last line end fails the first assertion, and the length check comes before
  // line[0] is used.
  for (std::size_t at = 0; at < w.err.size();) {
    const std::size_t end = w.err.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = w.err.substr(at, end - at);
    ASSERT_EQ(line.size(), 3000u) << "line " << lines;
    EXPECT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "line " << lines << " mixed";
    ++lines;
    at = end + 1;
  }
  // 8 threads times 50 lines make 400; a lost or doubled line shows only here.
  EXPECT_EQ(lines, kThreads * kLines);
}

}  // namespace
}  // namespace kavrin
