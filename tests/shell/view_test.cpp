// The real main view on a generated demo card under Xvfb: the frame, the skin from the
// built resource library, the engine, the playlist and the map, as the program starts them.
// One view for the whole run: the engine starts once per process.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "engine/controlbar/control_bar_rules.h"
#include "engine/player.h"
#include "engine/video_state.h"
#include "library/clip_name.h"
#include "library/ui/playlist_dlg.h"
#include "library/ui/playlist_rules.h"
#include "platform/message_wx.h"
#include "shell/about_dlg.h"
#include "shell/child_view.h"
#include "shell/main_frame.h"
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
#include "views/map_bridge.h"
#include "views/sensor_dlg.h"
// clang-format off
// Last: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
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
    delete wxLog::SetActiveTarget(new wxLogStderr);
    library_ = ResourceLibrary::Open(KAVRIN_BUILT_LIBRARY, &error).release();
    if (!library_) {
      setup_error_ = "resource library: " + error;
      return;
    }
    shell_shared.resource_library = library_;
    shell_shared.screen_width = 1600;
    shell_shared.screen_height = 900;
    frame_ = new CMainFrame(dir_ + "/card");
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

}  // namespace
}  // namespace kavrin
