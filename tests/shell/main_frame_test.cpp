/*
 * Drives the real main frame on an X display and checks what the program and the X server see of
 * it: the published view, the window title, the Space key, the minimum size and the window shape.
 * The toolkit is started once for the suite, while each frame test creates, loads and deletes its
 * own frame. Skin size and full-screen state live outside the frame, so a test that changes them
 * puts them back before it ends. Where the window system has to react first, the tests run the
 * event loops for a while and only then query the server. The file dialog and the program strings
 * are checked without a frame.
 */
#include "shell/main_frame.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/init.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/view_window.h"
#include "platform/message_wx.h"
#include "platform/window_titles.h"
#include "shell/program_resources.h"
#include "shell/shell_shared.h"
#include "shell/shell_texts.h"
#include "shell/view_rules.h"
// clang-format off
// After gtest: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
// clang-format on

using kavrin::CMainFrame;

namespace {

class MainFrame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The toolkit takes these by non-const pointer, so they are writable, and static storage keeps
    // them valid after this function returns.
    static int argc = 1;
    static char name[] = "main_frame_test";
    static char* argv[] = {name, nullptr};
    // Has to be set before GTK opens its display. The shape tests ask for X window ids, which
    // exist only with the X11 backend.
    setenv("GDK_BACKEND", "x11", 1);
    wxApp::SetInstance(new wxApp);
    // CallOnInit runs only if the start succeeded. On failure started_ stays false and SetUp skips
    // each test instead of failing it.
    started_ = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
  }
  void SetUp() override {
    if (!started_) GTEST_SKIP() << "no display for wx (run under xvfb-run)";
  }
  // Runs both the wx queue and the GTK loop for the whole span, with no early exit. The GTK
  // iteration does not block, so an idle display cannot hold the loop past its end.
  static void Pump(std::chrono::milliseconds span) {
    auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
      wxTheApp->ProcessPendingEvents();
      while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  static bool started_;
};
bool MainFrame::started_ = false;

}  // namespace

TEST_F(MainFrame, CreationPublishesTheViewAndTheTitle) {
  kavrin::CommandLineOpen command_line;
  command_line.folder = "/some/folder";
  auto* frame = new CMainFrame(command_line);
  // Constructing the frame publishes nothing yet; the view becomes known to the program only
  // through LoadFrame.
  EXPECT_EQ(kavrin::ViewWindow(), 0);
  ASSERT_TRUE(frame->LoadFrame(kavrin::IDR_MAINFRAME));
  // Copied by value, because the handle is looked up once more after the frame and its view are
  // gone.
  const kavrin::WindowHandle view = frame->view().handle();
  ASSERT_NE(view, 0);
  EXPECT_EQ(kavrin::ViewWindow(), view);
  EXPECT_EQ(kavrin::WindowFromHandle(view), &frame->view());
  EXPECT_EQ(frame->view().commandLineOpen().folder, "/some/folder");
  EXPECT_EQ(frame->view().GetParent(), frame);
  EXPECT_FALSE(frame->HasFlag(wxCAPTION));
  EXPECT_FALSE(frame->HasFlag(wxRESIZE_BORDER));
  EXPECT_FALSE(frame->HasFlag(wxMAXIMIZE_BOX));
  EXPECT_EQ(frame->GetMenuBar(), nullptr);
  EXPECT_GE(frame->GetIcons().GetIconCount(), 5u);

  // The title board follows the title: a second start finds the window by it.
  EXPECT_TRUE(kavrin::HasWindowTitle("Kavrin"));
  // Loading left the title "Kavrin" and this constant is "Ardentia". Checking both names shows
  // that the old entry is replaced, not kept beside the new one.
  frame->SetTitle(kavrin::kMainWindowTitle);
  EXPECT_TRUE(kavrin::HasWindowTitle("Ardentia"));
  EXPECT_FALSE(kavrin::HasWindowTitle("Kavrin"));

  // Deleted directly rather than with Destroy, which puts off the deletion of a top-level window;
  // the checks below need the destructor to have run.
  delete frame;
  EXPECT_FALSE(kavrin::HasWindowTitle("Ardentia"));
  EXPECT_EQ(kavrin::ViewWindow(), 0);
  EXPECT_EQ(kavrin::WindowFromHandle(view), nullptr);
}

TEST_F(MainFrame, SpaceReleasedAnywhereInTheFrameTogglesPlay) {
  auto* frame = new CMainFrame;
  ASSERT_TRUE(frame->LoadFrame(kavrin::IDR_MAINFRAME));
  auto* child = new wxWindow(&frame->view(), wxID_ANY);
  int toggles = 0, keys_seen = 0;
  frame->view().Bind(kavrin::EVT_WINDOW_MESSAGE, [&](kavrin::WindowMessageEvent& e) {
    if (e.message() == kavrin::WM_TOGGLE_PLAY) ++toggles;
  });
  // The handler does not call Skip, so the key event ends here. The toggle therefore cannot depend
  // on the key travelling up from the child to the frame.
  child->Bind(wxEVT_KEY_UP, [&](wxKeyEvent&) { ++keys_seen; });
  auto* other = new wxFrame(nullptr, wxID_ANY, "elsewhere");

  // Hands a made-up key event straight to the target's handlers. This runs synchronously, so the
  // counters can be read right after the call.
  auto key = [](wxWindow* target, wxEventType type, int code) {
    wxKeyEvent event(type);
    event.m_keyCode = code;
    event.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(event);
  };
  key(child, wxEVT_KEY_UP, WXK_SPACE);
  EXPECT_EQ(toggles, 1);
  EXPECT_EQ(keys_seen, 1) << "the key goes on to its window";
  key(&frame->view(), wxEVT_KEY_UP, WXK_SPACE);
  EXPECT_EQ(toggles, 2);
  // Three cases that must not count: Space pressed but not released, another key released, and
  // Space released in a different top-level window. The total stays at 2.
  key(child, wxEVT_KEY_DOWN, WXK_SPACE);
  key(child, wxEVT_KEY_UP, WXK_RETURN);
  key(other, wxEVT_KEY_UP, WXK_SPACE);
  EXPECT_EQ(toggles, 2) << "only a released Space inside the frame counts";
  other->Destroy();
  delete frame;
  // Destroy only schedules the other frame for deletion, so pending work is run once more before
  // the test ends.
  wxTheApp->ProcessPendingEvents();
}

TEST_F(MainFrame, MinimumSizeComesFromTheSkin) {
  auto* frame = new CMainFrame;
  ASSERT_TRUE(frame->LoadFrame(kavrin::IDR_MAINFRAME));
  kavrin::shell_shared.skin_width = 800;
  kavrin::shell_shared.skin_height = 500;
  frame->SetSize(1000, 700);
  // The size event is sent by hand so that the frame's handler runs now, without waiting for the
  // window system to report the new size.
  wxSizeEvent size_event(frame->GetSize(), frame->GetId());
  size_event.SetEventObject(frame);
  frame->GetEventHandler()->ProcessEvent(size_event);
  EXPECT_EQ(frame->GetMinSize(), wxSize(800, 500));
  // These values are shared by the whole process; left at 800 × 500 they would impose that minimum
  // on the 400 × 300 frames of later tests.
  kavrin::shell_shared.skin_width = kavrin::shell_shared.skin_height = 0;
  delete frame;
}

// The outline reaches the X server: its bounding shape leaves the stepped corners out.
TEST_F(MainFrame, WindowOutlineHasSteppedCorners) {
  auto* frame = new CMainFrame;
  ASSERT_TRUE(frame->LoadFrame(kavrin::IDR_MAINFRAME));
  frame->SetSize(400, 300);
  frame->Show();
  // The window must be mapped at its final size before the region is computed. The second wait
  // lets the new shape take effect before it is queried.
  Pump(std::chrono::milliseconds(300));
  frame->UpdateWindowRegion();
  Pump(std::chrono::milliseconds(100));

  GdkWindow* gdk_window = gtk_widget_get_window(frame->GetHandle());
  ASSERT_NE(gdk_window, nullptr);
  Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
  const Window xid = GDK_WINDOW_XID(gdk_window);
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(display, xid, ShapeBounding, &count, &ordering);
  ASSERT_NE(rects, nullptr);
  // The shape is the union of the returned rectangles, each excluding its right and bottom edge,
  // so one hit is enough.
  auto inside = [&](int x, int y) {
    for (int i = 0; i < count; ++i)
      if (x >= rects[i].x && x < rects[i].x + rects[i].width && y >= rects[i].y &&
          y < rects[i].y + rects[i].height)
        return true;
    return false;
  };
  const wxSize size = frame->GetSize();
  // The top row starts at x = 5, the second at x = 3, and the left column starts at y = 5. The
  // bottom right corner mirrors this: at a width of 400 the last row includes x = 394 but not 399.
  EXPECT_FALSE(inside(0, 0));
  EXPECT_FALSE(inside(4, 0));
  EXPECT_TRUE(inside(5, 0));
  EXPECT_FALSE(inside(2, 1));
  EXPECT_TRUE(inside(3, 1));
  EXPECT_FALSE(inside(0, 4));
  EXPECT_TRUE(inside(0, 5));
  EXPECT_FALSE(inside(size.x - 1, size.y - 1));
  EXPECT_TRUE(inside(size.x - 6, size.y - 1));
  EXPECT_TRUE(inside(size.x / 2, size.y / 2));
  XFree(rects);
  delete frame;
}

// A frame shaped at its normal size and then made full screen takes the pointer everywhere
// on its new size: a click at the far corner reaches the child window there, which it did not
// while the old shape stayed on the frame's client area.
TEST_F(MainFrame, FullScreenFrameTakesThePointerEverywhere) {
  auto* frame = new CMainFrame;
  ASSERT_TRUE(frame->LoadFrame(kavrin::IDR_MAINFRAME));
  frame->SetSize(0, 0, 400, 300);
  frame->Show();
  Pump(std::chrono::milliseconds(300));
  frame->UpdateWindowRegion();
  Pump(std::chrono::milliseconds(100));

  // The upper 16 bits are 0 here, for channel 0, and go back to 0xFFFF at the end, the value they
  // hold while no pane is full screen.
  kavrin::SetFullscreenState(0u << 16);
  frame->SetMinSize(wxDefaultSize);
  frame->SetSize(0, 0, 900, 700);
  Pump(std::chrono::milliseconds(300));
  frame->UpdateWindowRegion();
  // Covers (820, 620) to (880, 680), wholly outside the earlier 400 × 300 outline, so a leftover
  // shape would cut it off.
  auto* corner = new wxWindow(&frame->view(), wxID_ANY, wxPoint(820, 620), wxSize(60, 60));
  corner->Raise();
  int clicks = 0;
  corner->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent&) { ++clicks; });
  Pump(std::chrono::milliseconds(200));

  GdkWindow* gdk_window = gtk_widget_get_window(frame->GetHandle());
  ASSERT_NE(gdk_window, nullptr);
  // The bounding shape limits what is visible and the input shape where the pointer counts, so
  // each must cover the corner window's centre, (850, 650).
  for (int kind : {ShapeBounding, ShapeInput}) {
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(GDK_WINDOW_XDISPLAY(gdk_window),
                                            GDK_WINDOW_XID(gdk_window), kind, &count, &ordering);
    bool covers = false;
    for (int i = 0; i < count; ++i)
      covers = covers || (rects[i].x <= 850 && rects[i].y <= 650 &&
                          rects[i].x + rects[i].width > 850 && rects[i].y + rects[i].height > 650);
    if (rects) XFree(rects);
    EXPECT_TRUE(covers) << (kind == ShapeBounding ? "bounding" : "input") << " shape";
  }
  // The centre of the 60 × 60 window in screen coordinates, since xdotool moves the real pointer
  // and knows nothing of the frame.
  const wxPoint at = corner->GetScreenPosition() + wxPoint(30, 30);
  const std::string cmd =
      "xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // The click reaches the program as an X event after xdotool has returned, so this waits up to
  // about 2 seconds and stops at the first click.
  for (int i = 0; i < 200 && clicks == 0; ++i) Pump(std::chrono::milliseconds(10));
  EXPECT_EQ(clicks, 1);
  kavrin::SetFullscreenState(0xFFFFu << 16);
  delete frame;
}

// The "Open files" dialog as GTK gets it: its first filter lists recorder names in either
// case, the AVI filter only AVI files.
TEST_F(MainFrame, OpenFilesDialogListsRecorderNamesInEitherCase) {
  wxFileDialog dialog(nullptr, wxEmptyString, wxEmptyString, wxEmptyString,
                      kavrin::kOpenVideoFilesWildcard, wxFD_OPEN | wxFD_MULTIPLE);
  GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(dialog.GetHandle()));
  // The two filters are addressed by position below, 0 for video and 1 for AVI, so their number is
  // settled first.
  ASSERT_EQ(g_slist_length(filters), 2u);
  auto shows = [&](int index, const char* name) {
    GtkFileFilterInfo info{};
    // Tells GTK which fields of the structure are filled in; the filters get nothing but the
    // display name to judge by.
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = name;
    return gtk_file_filter_filter(GTK_FILE_FILTER(g_slist_nth_data(filters, index)), &info) != 0;
  };
  const struct {
    const char* name;
    bool video, avi;
  } cases[] = {
      {"2024_0517_174210_NOR_0001.AVI", true, true},
      {"clip.avi", true, true},
      {"clip.Avi", true, true},
      {"FRONT1.MOV", true, false},
      {"front1.mov", true, false},
      {"notes.txt", false, false},
      {"clip.avi.txt", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shows(0, c.name), c.video) << c.name;
    EXPECT_EQ(shows(1, c.name), c.avi) << c.name;
  }
  // Frees only the list. The filters in it still belong to the dialog.
  g_slist_free(filters);
}

TEST(ProgramResources, StringAndIconAreCompiledIn) {
  EXPECT_EQ(kavrin::ProgramString(kavrin::IDS_OLE_INIT_FAILED),
            "OLE를 초기화할 수 없습니다. OLE 라이브러리 버전이 올바른지 확인하십시오.");
  // An id without a string gives an empty text rather than an error.
  EXPECT_EQ(kavrin::ProgramString(101), "");
}
