// The real main view on a generated demo card under Xvfb: the frame, the skin from the
// built resource library, the engine, the playlist and the map, as the program starts them.
// One view for the whole run: the engine starts once per process.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_shared.h"
#include "engine/player.h"
#include "engine/video_state.h"
#include "library/clip_name.h"
#include "platform/message_wx.h"
#include "platform/wx_log.h"
#include "shell/about_dlg.h"
#include "shell/child_view.h"
#include "shell/main_frame.h"
#include "shell/movie_wnd_dlg.h"
#include "shell/program_resources.h"
#include "shell/shell_shared.h"
#include "shell/shell_texts.h"
#include "shell/view_rules.h"
#include "skin/button_ex.h"
#include "skin/resource_library.h"
#include "skin/skin_list_ctrl.h"
#include "skin/slider_ctrl_ex.h"
#include "skin/static_ex.h"
#include "tests/fixtures/recorder_files.h"
#include "tests/support/test_tmp.h"
#include "views/control_bar_rules.h"
#include "views/map_bridge.h"
#include "views/playlist_dlg.h"
#include "views/playlist_rules.h"
#include "views/sensor_dlg.h"
// clang-format off
// Last: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

namespace kavrin {
namespace {

namespace fs = std::filesystem;

class View : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    XInitThreads();
    setenv("GDK_BACKEND", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("KAVRIN_MESSAGE_BOXES", "stderr", 1);
    // A folder per process: ctest runs each case in a process of its own, side by side.
    dir_ = test::FreshTempDir("shell-view-" + std::to_string(getpid())).string();
    fs::create_directories(dir_ + "/config");
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir_ + "/cache").c_str(), 1);
    std::string error;
    if (!fixtures::CopyDemoCard(dir_ + "/card", &error)) {
      setup_error_ = "demo card: " + error;
      return;
    }
    static int argc = 1;
    static char name[] = "shell_view_tests";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    started_ = wxEntryStart(argc, argv);
    if (!started_ || !wxTheApp->CallOnInit()) {
      setup_error_ = "no display for wx (run under xvfb-run)";
      return;
    }
    RouteToolkitLog();
    library_ = ResourceLibrary::Open(KAVRIN_BUILT_LIBRARY, &error).release();
    if (!library_) {
      setup_error_ = "resource library: " + error;
      return;
    }
    shell_shared.resource_library = library_;
    shell_shared.screen_width = 1600;
    shell_shared.screen_height = 900;
    frame_ = new CMainFrame(CommandLineTargets({dir_ + "/card"}));
    if (!frame_->LoadFrame(IDR_MAINFRAME)) {
      setup_error_ = "the frame was not created";
      return;
    }
    frame_->Show();
    // The first clip starts once the folder is loaded.
    if (!RunUntil([] { return view().m_frontPlayer != nullptr; }, 20000))
      setup_error_ = "the first clip did not start";
  }
  static void TearDownTestSuite() {
    if (!started_) return;
    if (frame_) frame_->Destroy();
    Pump(200);
    wxEntryCleanup();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void SetUp() override {
    if (!setup_error_.empty()) GTEST_FAIL() << setup_error_;
  }

  static CChildView& view() { return frame_->view(); }
  static CSkinListCtrl& list() { return *view().m_playlist->list; }
  static std::string Key(int row) {
    const std::string* key = view().m_playlist->ItemKey(row);
    return key ? *key : std::string();
  }
  static bool RunUntil(const std::function<bool()>& done, int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
      wxTheApp->ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  static void Pump(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    RunUntil([&] { return std::chrono::steady_clock::now() > end; }, ms + 1000);
  }

  static inline std::string dir_, setup_error_;
  static inline bool started_ = false;
  static inline ResourceLibrary* library_ = nullptr;
  static inline CMainFrame* frame_ = nullptr;
};

// The demo card lists, in time order: Normal 17:42:10, Manual 17:42:40, Event 17:43:10,
// Normal 17:44:10, Parking 19:59:10, Event 20:00:10.
TEST_F(View, PlayingRowFollowsEveryChangeOfTheList) {
  view().ShowKind(KIND_ALL);
  ASSERT_EQ(list().GetItemCount(), 6);
  ASSERT_EQ(view().PlayItem(2), 1);
  const std::string playing = view().m_currentKey;
  ASSERT_EQ(Key(2), playing);

  // Only the event recordings: the playing clip is the first row now.
  view().ShowKind(KIND_EVENT);
  ASSERT_EQ(list().GetItemCount(), 2);
  EXPECT_EQ(view().m_currentIndex, 0);
  EXPECT_EQ(view().m_highlightIndex, 0);
  view().PlayPrevious();  // nothing before the first row
  EXPECT_EQ(view().m_currentKey, playing);
  view().PlayNext();
  EXPECT_EQ(view().m_currentKey, Key(1));
  EXPECT_EQ(view().m_currentIndex, 1);
  view().PlayPrevious();
  EXPECT_EQ(view().m_currentKey, playing);

  // A filter without the playing clip leaves no playing row to move from.
  view().ShowKind(KIND_NORMAL);
  EXPECT_EQ(view().m_currentIndex, -1);
  EXPECT_EQ(view().m_highlightIndex, -1);
  view().PlayNext();
  EXPECT_EQ(view().m_currentKey, playing);

  // Back to all rows, then a row above the playing one is deleted.
  view().ShowKind(KIND_ALL);
  EXPECT_EQ(view().m_currentIndex, 2);
  for (int r = list().GetNextSelected(-1); r >= 0; r = list().GetNextSelected(r))
    list().Select(r, false);
  list().Select(0, true);
  EXPECT_EQ(view().DeleteSelectedItems(), 0);
  ASSERT_EQ(list().GetItemCount(), 5);
  EXPECT_EQ(view().m_currentIndex, 1);
  EXPECT_EQ(Key(view().m_currentIndex), playing);
  view().PlayNext();
  EXPECT_EQ(view().m_currentKey, Key(2));
}

// The chosen speed reaches both players when a clip opens and after every way back to
// playing (resume, a seek while paused, a single step), since each of those runs at 1x.
TEST_F(View, ChosenSpeedReachesBothPlayers) {
  const struct {
    int position;
    double speed;
  } speeds[] = {{0, 0.25}, {2, 0.5}, {3, 1.0}, {4, 2.0}, {5, 3.0}, {6, 4.0}};
  for (const auto& c : speeds) {
    view().SetSpeedPosition(c.position);
    ASSERT_EQ(view().PlayItem(0), 1);
    ASSERT_NE(view().m_rearPlayer, nullptr);
    EXPECT_DOUBLE_EQ(view().m_frontPlayer->speed.load(), c.speed) << "opened at " << c.position;
    EXPECT_DOUBLE_EQ(view().m_rearPlayer->speed.load(), c.speed) << "opened at " << c.position;
    view().Pause();
    view().SeekToSlider(10);
    view().StepFrame();
    view().Play();
    EXPECT_DOUBLE_EQ(view().m_frontPlayer->speed.load(), c.speed) << "resumed at " << c.position;
    EXPECT_DOUBLE_EQ(view().m_rearPlayer->speed.load(), c.speed) << "resumed at " << c.position;
  }
  view().SetSpeedPosition(3);
}

// Both channels report one read error of their file: playback stops, the message shows once.
TEST_F(View, OneReadErrorIsToldOnce) {
  ASSERT_EQ(view().PlayItem(1), 1);
  const std::string text = "Kavrin: " + view().String(178) + "\n";
  testing::internal::CaptureStderr();
  SendWindowMessage(view().handle(), WM_READ_ERROR, 1, 0);
  SendWindowMessage(view().handle(), WM_READ_ERROR, 1, 0);
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_EQ(view().m_frontPlayer, nullptr);
  EXPECT_EQ(view().m_currentIndex, -1);
  std::size_t count = 0;
  for (std::size_t at = told.find(text); at != std::string::npos; at = told.find(text, at + 1))
    ++count;
  EXPECT_EQ(count, 1u) << told;
}

// A clicked map marker asks for its position through a scroll message; positions past 16 bits
// (a clip of more than 65,535 pictures) arrive whole.
TEST_F(View, SeekMessageCarriesPositionsPastSixteenBits) {
  ASSERT_EQ(view().PlayItem(0), 1);
  CSliderCtrlEx& slider = *view().m_positionSlider;
  slider.SetRange(0, 200000);
  const WindowHandle source = HandleOfWindow(&slider);
  ASSERT_NE(source, 0);
  for (int position : {70000, 131071, 65535}) {
    SendWindowMessage(view().handle(), WM_HSCROLL, ScrollWParam(position, TB_ENDTRACK),
                      static_cast<LPARAM_>(source));
    EXPECT_EQ(slider.GetPos(), position);
  }
  view().Stop(false);
}

// Seeking while paused moves the picture, and the speed read-out, the map's place and the
// acceleration values go with it although the paused tick does nothing.
TEST_F(View, SeekWhilePausedMovesEveryDisplay) {
  ASSERT_EQ(view().PlayItem(0), 1);
  ASSERT_NE(view().m_gpsTrack, nullptr);
  ASSERT_EQ(view().m_gLoaded, 1);
  ASSERT_TRUE(
      RunUntil([] { return player_get_position_seconds(view().m_frontPlayer) >= 1; }, 10000));
  Pump(600);  // a tick has shown the first second
  view().Pause();
  const int before = view().m_lastGpsIndex;
  view().SeekToSlider(view().m_positionSlider->range_max * 3 / 4);
  const int second = static_cast<int>(player_get_position_seconds(view().m_frontPlayer));
  ASSERT_GT(second, before + 10) << "the picture did not move";
  EXPECT_EQ(view().m_lastGpsIndex, second);
  const ClipRecord* record = view().m_currentRecord;
  const int shown = SpeedValueFor(view().m_gpsTrack[second].speed, true, record->container,
                                  record->header_telemetry);
  EXPECT_EQ(view().m_speedValue->GetLabel().utf8_string(), FormatSpeedReadout(shown));
  const int k = record->header_telemetry == 1
                    ? static_cast<int>(view().m_gCount * player_get_fraction(view().m_frontPlayer))
                    : view().m_sliderPos;
  ASSERT_LT(k, view().m_gCount);
  EXPECT_EQ(view().m_sensor->graph.cursor_values[0], view().m_gSamples[k].x);
  EXPECT_EQ(view().m_sensor->graph.cursor_values[2], view().m_gSamples[k].z);
  EXPECT_EQ(view().m_paused, 1);
  view().Stop(false);
}

// The kind menu as a user works it: shown on the playlist, the third item (event recordings)
// picked with the keyboard. No framework assertion on the way (menu ids above what wx takes
// made one for every item).
TEST_F(View, KindMenuFiltersWithoutAssertions) {
  view().ShowKind(KIND_ALL);
  static int asserts = 0;
  asserts = 0;
  wxAssertHandler_t previous = wxSetAssertHandler(
      [](const wxString&, int, const wxString&, const wxString&, const wxString&) { ++asserts; });
  ASSERT_EQ(std::system("(sleep 1; xdotool key Down Down Down Return) >/dev/null 2>&1 &"), 0);
  const wxPoint at = view().GetScreenPosition() + wxPoint(200, 200);
  view().ShowKindMenu(at.x, at.y);
  Pump(300);
  wxSetAssertHandler(previous);
  EXPECT_EQ(asserts, 0);
  EXPECT_EQ(list().GetItemCount(), 2) << "the event recordings";
  view().ShowKind(KIND_ALL);
}

// The about box in every language of the library: no text cut, the model beside its caption
// and inside the box.
TEST_F(View, AboutBoxShowsEveryTextWhole) {
  for (std::uint16_t language : {1033, 1041, 1042, 1049}) {
    CAboutDlg about(&view(), language, library_);
    for (wxStaticText* text : {about.m_title, about.m_modelCaption, about.m_model}) {
      EXPECT_FALSE(text->GetLabel().empty()) << language;
      EXPECT_GE(text->GetSize().x, text->GetBestSize().x)
          << language << " cuts \"" << text->GetLabel().utf8_string() << "\"";
      EXPECT_LE(text->GetRect().GetRight(), about.GetClientSize().x) << language;
    }
    EXPECT_GT(about.m_model->GetPosition().x, about.m_modelCaption->GetRect().GetRight())
        << language;
  }
}

// The counts line under the playlist speaks the skin's language.
TEST_F(View, CountsLineSpeaksTheSkinsLanguage) {
  view().RefreshPlaylist();
  const std::string format = library_->LoadString(242, view().m_languageId);
  ASSERT_FALSE(format.empty()) << view().m_languageId;
  const std::string shown = view().m_playlist->counts->GetLabel().utf8_string();
  EXPECT_EQ(shown, KindCountsText(view().m_dataDir.CountKinds(), format));
  if (view().m_languageId != 1042) {
    EXPECT_EQ(shown.find("상시"), std::string::npos) << shown;
  }
}

// A position thumb held still while dragging stays where it is held while the tick runs;
// let go, it follows playback again.
TEST_F(View, HeldPositionThumbStaysWhereItIsHeld) {
  ASSERT_EQ(view().PlayItem(0), 1);
  ASSERT_TRUE(RunUntil([] { return player_get_fraction(view().m_frontPlayer) > 0.02; }, 10000));
  CSliderCtrlEx& slider = *view().m_positionSlider;
  const int held = slider.range_max * 9 / 10;
  slider.pressed = 1;
  slider.SetPos(held);
  view().OnPlayTick();
  EXPECT_EQ(slider.GetPos(), held);
  slider.pressed = 0;
  view().OnPlayTick();
  EXPECT_LT(slider.GetPos(), held);
  EXPECT_EQ(slider.GetPos(), view().m_sliderPos);
  view().Stop(false);
}

// The capture button opens its menu; once the menu is gone and the pointer is elsewhere the
// button is drawn without its hover image (the menu kept the pointer's leaving from it).
TEST_F(View, CaptureButtonForgetsItsHoverAfterTheMenu) {
  ASSERT_EQ(view().PlayItem(0), 1);
  CButtonEx& button = *view().m_captureButton;
  const wxPoint centre = button.GetScreenRect().GetPosition() + button.GetSize() / 2;
  const std::string move =
      "xdotool mousemove " + std::to_string(centre.x) + " " + std::to_string(centre.y);
  ASSERT_EQ(std::system(move.c_str()), 0);
  ASSERT_TRUE(RunUntil([&] { return button.hovering == 1; }, 3000));
  // Away from the button while the menu is open, then the menu closes.
  ASSERT_EQ(std::system("(sleep 1; xdotool mousemove 5 5 sleep 0.3 key Escape) >/dev/null 2>&1 &"),
            0);
  view().ShowCaptureMenu();
  Pump(200);
  EXPECT_EQ(button.hovering, 0);
  view().Stop(false);
}

// Buttons that open a menu or a dialog, clicked as a user does: the pointer goes elsewhere
// while the menu or dialog is open, and once it is gone the button is drawn without its
// hover image (the grab kept the pointer's leaving from it).
TEST_F(View, ButtonsForgetTheirHoverAfterTheirMenuOrDialog) {
  ASSERT_EQ(view().PlayItem(0), 1);
  view().Pause();
  struct Case {
    const char* name;
    CButtonEx* button;
  };
  const Case cases[] = {{"playlist add", view().m_playlist->add_button},
                        {"about", view().m_aboutButton}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.button, nullptr);
    const wxPoint centre = c.button->GetScreenRect().GetPosition() + c.button->GetSize() / 2;
    const std::string move =
        "xdotool mousemove " + std::to_string(centre.x) + " " + std::to_string(centre.y);
    ASSERT_EQ(std::system(move.c_str()), 0);
    ASSERT_TRUE(RunUntil([&] { return c.button->hovering == 1; }, 3000));
    // Clicked; away from the button while its menu or dialog is open, then Escape closes it.
    // Without a window manager the key goes to the window under the pointer, which is not
    // the dialog: the dialog is closed from inside its own loop once the pointer is away.
    ASSERT_EQ(
        std::system("(sleep 1; xdotool mousemove 5 5 sleep 0.3 key Escape) >/dev/null 2>&1 &"), 0);
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
      if (wxGetMousePosition() != wxPoint(5, 5)) return;
      for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) d->EndModal(wxID_CANCEL);
    });
    closer.Start(100);
    ASSERT_EQ(std::system("xdotool click 1"), 0);
    ASSERT_TRUE(RunUntil([] { return wxGetMousePosition() == wxPoint(5, 5); }, 5000));
    Pump(500);
    EXPECT_EQ(c.button->hovering, 0);
  }
  view().Stop(false);
}

// The time read-outs follow the shown picture: the elapsed and total time of the clip, and
// the recording's own clock time (the start in the clip's name plus the position), also
// after a click on the position slider while paused.
TEST_F(View, TimeReadoutsFollowThePicture) {
  ASSERT_EQ(view().PlayItem(0), 1);
  ASSERT_TRUE(RunUntil([] { return view().ShownSeconds() >= 2; }, 10000));
  view().Pause();
  Pump(300);
  ASSERT_NE(view().m_timeValue, nullptr);
  ASSERT_NE(view().m_clockValue, nullptr);
  const ClipRecord& r = *view().m_currentRecord;
  auto expect_shown = [&](const char* when) {
    VideoState* p = view().m_frontPlayer;
    const double total = static_cast<double>(p->duration_us.load()) / 1e6;
    // The picture on the screen, not the one the decoder has ready behind it.
    const double at = view().ShownSeconds();
    EXPECT_EQ(view().m_timeValue->GetLabel().utf8_string(), FormatTimeReadout(at, total)) << when;
    EXPECT_EQ(view().m_clockValue->GetLabel().utf8_string(),
              RecordingClockText({r.year, r.month, r.day, r.hour, r.minute, r.second}, at))
        << when;
    EXPECT_TRUE(view().m_timeValue->IsShownOnScreen()) << when;
    return at;
  };
  ASSERT_TRUE(RunUntil([] { return !view().m_timeValue->GetLabel().empty(); }, 2000));
  const double early = expect_shown("playing");
  EXPECT_GE(early, 2);
  // The total is the clip's own length, as the list has it.
  const double length = static_cast<double>(r.telemetry.total_frames) / r.telemetry.frame_rate;
  EXPECT_EQ(view().m_timeValue->GetLabel().utf8_string().substr(5), " / " + FormatClipTime(length));
  // A click three quarters along the position slider.
  CSliderCtrlEx& slider = *view().m_positionSlider;
  const wxRect s = slider.GetScreenRect();
  const std::string click = "xdotool mousemove " + std::to_string(s.x + s.width * 3 / 4) + " " +
                            std::to_string(s.y + s.height / 2) + " click 1 mousemove 5 5";
  ASSERT_EQ(std::system(click.c_str()), 0);
  ASSERT_TRUE(RunUntil(
      [&] { return player_get_position_seconds(view().m_frontPlayer) >= length * 0.6; }, 5000));
  Pump(300);
  const double late = expect_shown("after the click");
  EXPECT_NEAR(late, length * 0.75, 3);
  view().Stop(false);
  EXPECT_EQ(view().m_timeValue->GetLabel(), "");
  EXPECT_EQ(view().m_clockValue->GetLabel(), "");
}

// The playlist's delete button with more than one row chosen asks first, with the number of
// rows and that the recordings stay on the card; No keeps the rows, Yes removes only them.
// One row goes without a question.
TEST_F(View, RemovingRowsAsksFirstAndTheFilesStay) {
  view().Stop(false);
  view().ShowKind(KIND_ALL);
  const int rows = list().GetItemCount();
  ASSERT_GE(rows, 4);
  CButtonEx& button = *view().m_playlist->delete_button;
  const wxPoint centre = button.GetScreenRect().GetPosition() + button.GetSize() / 2;
  const std::string click = "xdotool mousemove " + std::to_string(centre.x) + " " +
                            std::to_string(centre.y) + " click 1 mousemove 5 5";
  auto choose = [&](std::initializer_list<int> chosen) {
    for (int r = 0; r < list().GetItemCount(); ++r) list().Select(r, false);
    for (int r : chosen) list().Select(r, true);
  };
  std::string question = view().String(262);
  ASSERT_NE(question.find("%d"), std::string::npos) << question;
  question.replace(question.find("%d"), 2, "2");
  const std::string asked = "Kavrin: " + question + "\n";
  struct Case {
    const char* answer;
    std::initializer_list<int> chosen;
    int rows_after;
    bool asks;
  };
  const Case cases[] = {{"stderr:no", {1, 2}, rows, true},
                        {"stderr", {1, 2}, rows - 2, true},
                        {"stderr", {0}, rows - 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    std::vector<std::string> files;
    for (int r : c.chosen) files.push_back(view().m_dataDir.clips().at(Key(r))->front_path);
    choose(c.chosen);
    setenv("KAVRIN_MESSAGE_BOXES", c.answer, 1);
    testing::internal::CaptureStderr();
    ASSERT_EQ(std::system(click.c_str()), 0);
    const bool changed = RunUntil([&] { return list().GetItemCount() == c.rows_after; }, 3000);
    Pump(300);
    const std::string told = testing::internal::GetCapturedStderr();
    setenv("KAVRIN_MESSAGE_BOXES", "stderr", 1);
    EXPECT_TRUE(changed) << list().GetItemCount();
    EXPECT_EQ(list().GetItemCount(), c.rows_after);
    EXPECT_EQ(told.find(asked) != std::string::npos, c.asks) << told;
    for (const std::string& f : files) EXPECT_TRUE(fs::exists(f)) << f << " was deleted";
  }
}

// Luma of a window's pixels on the screen, every fourth pixel, from a connection of our own.
struct Grab {
  int w = 0, h = 0;
  std::vector<int> luma;
  int at(int x, int y) const { return luma[static_cast<std::size_t>(y) * w + x]; }
};
Grab GrabScreen(const wxRect& r) {
  Grab g;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return g;
  if (XImage* img = XGetImage(d, DefaultRootWindow(d), r.x, r.y, static_cast<unsigned>(r.width),
                              static_cast<unsigned>(r.height), AllPlanes, ZPixmap)) {
    g.w = r.width / 4;
    g.h = r.height / 4;
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w; ++x) {
        const unsigned long p = XGetPixel(img, x * 4 + 1, y * 4 + 1);
        g.luma.push_back(
            static_cast<int>((((p >> 16) & 255) * 3 + ((p >> 8) & 255) * 6 + (p & 255)) / 10));
      }
    XDestroyImage(img);
  }
  XCloseDisplay(d);
  return g;
}
// Mean luma difference between `a` turned left to right and `b`.
double TurnedDifference(const Grab& a, const Grab& b, bool turned) {
  if (a.w != b.w || a.h != b.h || a.luma.empty()) return 255;
  double sum = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) sum += std::abs(a.at(turned ? a.w - 1 - x : x, y) - b.at(x, y));
  return sum / static_cast<double>(a.luma.size());
}

// A right click on the paused rear picture turns it at once, and the next turns it back,
// with no new picture decoded in between.
TEST_F(View, RearMirrorWhilePausedTurnsThePictureOnScreen) {
  ASSERT_EQ(view().PlayItem(0), 1);
  ASSERT_TRUE(
      RunUntil([] { return player_get_position_seconds(view().m_rearPlayer) >= 1; }, 10000));
  view().Pause();
  Pump(400);
  MovieWndDlg& pane = view().m_rearPane;
  const wxRect rect = pane.GetScreenRect();
  const Grab before = GrabScreen(rect);
  ASSERT_FALSE(before.luma.empty());
  // At least twice the difference the checks below take for "the same picture".
  ASSERT_GT(TurnedDifference(before, before, true), 6) << "the picture looks the same turned";
  ASSERT_LT(TurnedDifference(before, GrabScreen(rect), false), 1) << "the paused picture moves";
  const std::string click = "xdotool mousemove " + std::to_string(rect.x + rect.width / 2) + " " +
                            std::to_string(rect.y + rect.height / 2) + " click 3";
  const int shown = view().m_rearPlayer->probes.pictures_presented.load();
  for (bool turned : {true, false}) {
    ASSERT_EQ(std::system(click.c_str()), 0);
    ASSERT_TRUE(RunUntil([&] { return engine().mirror[1].load() == (turned ? 1 : 0); }, 3000))
        << (turned ? "turned" : "turned back");
    EXPECT_TRUE(
        RunUntil([&] { return TurnedDifference(before, GrabScreen(rect), turned) < 3; }, 3000))
        << (turned ? "turned" : "turned back") << ": "
        << TurnedDifference(before, GrabScreen(rect), turned);
  }
  EXPECT_EQ(view().m_rearPlayer->probes.pictures_presented.load(), shown) << "a new picture came";
  view().Stop(false);
}

}  // namespace
}  // namespace kavrin
