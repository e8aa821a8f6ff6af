// The video panes' mouse rules on real panes of a bare main view, with players that only carry
// their flags (the engine runs without renderers).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <memory>

#include "engine/engine_shared.h"
#include "engine/player.h"
#include "engine/video_state.h"
#include "shell/child_view.h"
#include "shell/movie_wnd_dlg.h"
#include "shell/shell_shared.h"
#include "tests/shell/child_view_test_access.h"

namespace kavrin {
namespace {

// Puts two real panes on a view and hands them players owned by the fixture. wx and the engine
// core start once for the suite; the frame, view and players are new for each test.
class Panes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "movie_wnd_test";
    static char* argv[] = {name, nullptr};
    setenv("GDK_BACKEND", "x11", 1);
    wxApp::SetInstance(new wxApp);
    started_ = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    // Kept apart from started_ so that a missing display skips the tests, while an engine that
    // does not start fails them.
    if (started_) core_ = player_engine_start_core() == 1;
  }
  static void TearDownTestSuite() {
    if (core_) player_engine_stop_core();
  }
  void SetUp() override {
    if (!started_) GTEST_SKIP() << "no display for wx (run under xvfb-run)";
    ASSERT_TRUE(core_);
    frame_ = new wxFrame(nullptr, wxID_ANY, "panes", wxPoint(200, 200), wxSize(700, 300));
    view_ = new CChildView;
    ASSERT_TRUE(view_->Create(frame_, wxID_ANY));  // bare: no resource library
    // Pane 0 spans x = 0 to 320 and pane 1 x = 340 to 660, both 240 high. Mouse positions in the
    // tests are relative to the pane.
    for (int ch = 0; ch < 2; ++ch) {
      MovieWndDlg& pane = view_->Pane(ch);
      ASSERT_TRUE(pane.Create(view_));
      pane.m_view = view_;
      pane.m_channel = ch;
      pane.SetSize(ch * 340, 0, 320, 240);
    }
    frame_->Show();
    // The zoom fields are static members and the mirror flag belongs to the engine, so both would
    // carry over from the test before.
    MovieWndDlg::zoom_done = 0;
    MovieWndDlg::zoom_channel = -1;
    engine().mirror[1].store(0);
  }
  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp, when there may be no view.
    if (!view_) return;
    ViewPlayback& playback = ChildViewTestAccess::Playback(*view_);
    // The fixture owns the players, so the view has to let go of them before it is destroyed with
    // its frame.
    playback.front = playback.rear = nullptr;
    frame_->Destroy();
    // Destroy only schedules the deletion; this carries it out while the fixture still exists.
    wxTheApp->ProcessIdle();
  }
  // A player that carries only its flags.
  VideoState* Player(int channel) {
    // The fixture keeps ownership and the view gets a plain pointer. A second call for the same
    // channel frees the earlier player, so pointers to it become invalid.
    auto& p = channel == 0 ? front_ : rear_;
    p = std::make_unique<VideoState>();
    p->channel = channel;
    p->display_enabled.store(1);
    ViewPlayback& playback = ChildViewTestAccess::Playback(*view_);
    (channel == 0 ? playback.front : playback.rear) = p.get();
    return p.get();
  }
  static bool started_, core_;
  wxFrame* frame_ = nullptr;
  CChildView* view_ = nullptr;
  std::unique_ptr<VideoState> front_, rear_;
};
bool Panes::started_ = false;
bool Panes::core_ = false;

TEST_F(Panes, RightClickMirrorsOnlyTheRearPicture) {
  Player(0);
  VideoState* rear = Player(1);
  view_->Pane(0).RightDown(1);
  EXPECT_EQ(engine().mirror[1].load(), 0);
  EXPECT_EQ(view_->Pane(0).m_mirrored, 0);
  // Each click flips the flag, 0 to 1 and then back to 0.
  view_->Pane(1).RightDown(1);
  EXPECT_EQ(engine().mirror[1].load(), 1);
  view_->Pane(1).RightDown(1);
  EXPECT_EQ(engine().mirror[1].load(), 0);
  // A reset without button flags (a too small drag) never mirrors.
  view_->Pane(1).RightDown(0);
  EXPECT_EQ(engine().mirror[1].load(), 0);
  EXPECT_EQ(rear->display_enabled.load(), 1);
}

TEST_F(Panes, FirstRightClickAfterMagnifyingOnlyRemovesTheMagnification) {
  VideoState* front = Player(0);
  VideoState* rear = Player(1);
  MovieWndDlg& pane = view_->Pane(1);
  pane.LeftDown(wxPoint(20, 20));
  EXPECT_EQ(pane.m_dragging, 1);
  // A drag of 100 × 70 pixels that stays inside the pane, large enough to magnify.
  pane.LeftUp(wxPoint(120, 90));
  EXPECT_EQ(pane.m_dragging, 0);
  EXPECT_EQ(MovieWndDlg::zoom_done, 1);
  EXPECT_EQ(MovieWndDlg::zoom_channel, 1);
  EXPECT_EQ(rear->zoom_on.load(), 1);
  EXPECT_EQ(front->display_enabled.load(), 0);  // the other channel stops drawing meanwhile

  pane.RightDown(1);
  EXPECT_EQ(rear->zoom_on.load(), 0);
  EXPECT_EQ(engine().mirror[1].load(), 0);
  EXPECT_EQ(MovieWndDlg::zoom_done, 0);
  EXPECT_EQ(front->display_enabled.load(), 1);
  // With the magnification gone, the same click now mirrors.
  pane.RightDown(1);
  EXPECT_EQ(engine().mirror[1].load(), 1);
}

TEST_F(Panes, SmallOrOutsideDragsResetInsteadOfMagnifying) {
  Player(0);
  VideoState* rear = Player(1);
  MovieWndDlg& pane = view_->Pane(1);
  // From (20, 20) these give a drag 1 pixel wide, one of no height, one ending beyond the 320
  // pixel wide pane, and one ending on its left edge.
  const wxPoint ends[] = {wxPoint(21, 80), wxPoint(90, 20), wxPoint(400, 80), wxPoint(0, 80)};
  for (const wxPoint& end : ends) {
    pane.LeftDown(wxPoint(20, 20));
    pane.LeftUp(end);
    EXPECT_EQ(MovieWndDlg::zoom_done, 0) << end.x << "," << end.y;
    EXPECT_EQ(rear->zoom_on.load(), 0) << end.x << "," << end.y;
    EXPECT_EQ(engine().mirror[1].load(), 0) << "a reset is no mirror click";
  }
}

TEST_F(Panes, WithoutAPlayerNothingMagnifiesOrGoesFullScreen) {
  MovieWndDlg& pane = view_->Pane(0);
  pane.LeftDown(wxPoint(20, 20));
  // Without a player the press does not even start a drag, so no later release can magnify.
  EXPECT_EQ(pane.m_dragging, 0);
  pane.DoubleClick();
  EXPECT_EQ(pane.m_fullScreen, 0);
  // 0xFFFF in the upper half means that no channel is full screen.
  EXPECT_EQ(engine().fullscreen_state.load() >> 16, 0xFFFFu);
  // A player whose display is off (the other pane is magnified) ignores the double click too.
  Player(0)->display_enabled.store(0);
  pane.DoubleClick();
  EXPECT_EQ(pane.m_fullScreen, 0);
}

TEST_F(Panes, FullScreenOfAnotherChannelOnlyMeasuresTheMonitor) {
  // Cleared first, so that a width above 0 afterwards proves it was measured during these calls.
  shell_shared.fullscreen_width = 0;
  // Only channels 0 and 1 have panes here, so channel 2 leaves nothing to enlarge and the result
  // is 0.
  EXPECT_EQ(view_->SetFullScreen(true, 2), 0);
  EXPECT_EQ(view_->SetFullScreen(false, 0xFFFF), 0);
  EXPECT_GT(shell_shared.fullscreen_width, 0);
  EXPECT_GT(shell_shared.fullscreen_height, 0);
}

}  // namespace
}  // namespace kavrin
