// The toolkit's log target: its lines on standard error are the ones wxLogStderr writes.
#include "platform/wx_log.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <string>

namespace kavrin {
namespace {

// Logs each sample text twice, first through wxLogStderr into a temporary file and then through
// the target under test into captured standard error, and expects identical bytes. The suite
// starts wx once, and every case skips itself if that failed. The active log target is
// process-wide, so each run removes its own before the next begins.
class ToolkitLog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "wx_log_test";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    // CallOnInit runs only after wxEntryStart succeeded; a failure of either leaves started_
    // false.
    started_ = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
  }
  void SetUp() override {
    if (!started_) GTEST_SKIP() << "no display for wx (run under xvfb-run)";
    wxLog::SetTimestamp("");  // the two runs below must not straddle a second
  }
  void TearDown() override { wxLog::SetTimestamp("%X"); }

  static bool started_;
};
bool ToolkitLog::started_ = false;

std::string ReadAll(std::FILE* f) {
  std::string text;
  // C requires repositioning between writing and reading one stream, and the writes left the
  // position at the end.
  std::rewind(f);
  char buf[512];
  // A short read is kept: 600 bytes arrive as 512, then 88, and the following 0 ends the loop.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  return text;
}

TEST_F(ToolkitLog, LinesMatchTheToolkitsOwnStandardErrorTarget) {
  using Log = void (*)(const char*);
  struct Case {
    const char* what;
    Log log;
    const char* text;
  };
  const Case cases[] = {
      {"message", [](const char* t) { wxLogMessage("%s", t); }, "skin loaded"},
      {"error", [](const char* t) { wxLogError("%s", t); }, "cannot open res://x"},
      {"warning ending in a line end", [](const char* t) { wxLogWarning("%s", t); }, "late\n"},
      {"two lines", [](const char* t) { wxLogMessage("%s", t); }, "first\nsecond"},
      {"not ASCII", [](const char* t) { wxLogMessage("%s", wxString::FromUTF8(t)); },
       "Gr\xc3\xbc\xc3\x9f\x65"},
  };
  for (const Case& c : cases) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // SetActiveTarget hands back the previous target, which the caller then owns; deleting null is
    // harmless.
    delete wxLog::SetActiveTarget(new wxLogStderr(file, wxConvUTF8));
    c.log(c.text);
    // wxLogStderr does not close its FILE, so the text can still be read.
    delete wxLog::SetActiveTarget(nullptr);
    const std::string expected = ReadAll(file);
    std::fclose(file);

    RouteToolkitLog();
    testing::internal::CaptureStderr();
    c.log(c.text);
    const std::string got = testing::internal::GetCapturedStderr();
    delete wxLog::SetActiveTarget(nullptr);

    // Two silent targets would also compare equal, so the reference must hold text.
    EXPECT_FALSE(expected.empty()) << c.what;
    EXPECT_EQ(got, expected) << c.what;
  }
}

}  // namespace
}  // namespace kavrin
