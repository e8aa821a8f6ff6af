// gtest main for tests that need a wx application (run under Xvfb). Listing the tests at
// build time needs no display, so wx is only started to run them.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>

#include <cstring>

#include "platform/wx_log.h"

namespace {
class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};
}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) listing = true;
  ::testing::InitGoogleTest(&argc, argv);
  if (listing) return RUN_ALL_TESTS();
  setenv("GDK_BACKEND", "x11", 1);
  // The failure lines of the skinned windows are checked; the debug channel is read once.
  setenv("KAVRIN_DEBUG", "1", 1);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "no display for the wx tests\n");
    return 1;
  }
  kavrin::RouteToolkitLog();
  // A failed wx assertion would open a modal box and hang the headless run.
  wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    ADD_FAILURE() << "wx assertion " << cond.utf8_string() << " " << msg.utf8_string() << " in "
                  << func.utf8_string() << " at " << file.utf8_string() << ":" << line;
  });
  wxInitAllImageHandlers();
  wxTheApp->CallOnInit();
  const int rc = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return rc;
}
