/*
 * Drives the playback control bar with synthetic events and checks what reaches a fake main view.
 * The fixture opens a test skin, creates a frame with the fake view in it and attaches a new bar;
 * a test then calls BuildControls before it touches any control. The fake view records operations,
 * scrolls and messages in lists that the tests compare and clear between steps. The engine's
 * full-screen state and view window are shared globals, so SetUp resets them. The screenshot tests
 * also need a visible display and the import command.
 */
#include "views/playback_control_dialog.h"

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/frame.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bar_skin.h"
#include "engine/engine_shared.h"
#include "platform/message_wx.h"
#include "skin/button_ex.h"
#include "skin/res_storage.h"
#include "skin/resource_library.h"
#include "skin/skin_messages.h"
#include "skin/slider_ctrl_ex.h"
#include "skin/static_ex.h"
#include "wx_test_util.h"

using namespace kavrin;
using namespace kavrin::test;

namespace {

// Stands in for the main view: records the operations and messages the bar sends it.
class FakeView : public wxWindow, public PlaybackControlTarget {
 public:
  explicit FakeView(wxWindow* parent) : wxWindow(parent, wxID_ANY) {
    // The three child windows stand for the main view's own sliders; their ids let a test see that
    // a scroll carries the view's slider and not the bar's.
    position = new wxWindow(this, 20017);
    volume = new wxWindow(this, 20004);
    speed = new wxWindow(this, 20018);
    Bind(EVT_SKIN_HSCROLL, [this](wxCommandEvent& e) {
      // Undoes the packing of the slider's notification: position in the upper 16 bits, code in
      // the lower.
      scrolls.push_back({e.GetEventObject(), e.GetId(), e.GetInt() >> 16, e.GetInt() & 0xFFFF});
    });
    Bind(EVT_WINDOW_MESSAGE, [this](WindowMessageEvent& e) { messages.push_back(e.message()); });
  }
  void PlayPrevious() override { calls.push_back("PlayPrevious"); }
  void Play() override { calls.push_back("Play"); }
  void Pause() override { calls.push_back("Pause"); }
  // The argument goes into the record because a test checks which value the bar passes.
  void Stop(bool show_play) override { calls.push_back(show_play ? "Stop(true)" : "Stop(false)"); }
  void StepFrame() override { calls.push_back("StepFrame"); }
  void PlayNext() override { calls.push_back("PlayNext"); }
  void ShowCaptureMenu() override { calls.push_back("ShowCaptureMenu"); }
  void OpenDefog() override { calls.push_back("OpenDefog"); }
  int SetFullScreen(bool on, int channel) override {
    calls.push_back("SetFullScreen(" + std::to_string(on) + "," + std::to_string(channel) + ")");
    return 1;
  }
  // Tests change pane_area to move the full-screen pane about, or set its width to 0 for a pane
  // not measured yet.
  wxRect FullScreenPaneArea() const override { return pane_area; }

  struct Scroll {
    wxObject* source;
    int id, position, code;
  };
  std::vector<std::string> calls;
  std::vector<Scroll> scrolls;
  std::vector<std::uint32_t> messages;
  // Owned by the view as child windows. One test destroys speed, after which that pointer must not
  // be used.
  wxWindow *position, *volume, *speed;
  wxRect pane_area;
};

class ControlBar : public ::testing::Test {
 protected:
  void SetUp() override {
    // Opened once and shared by the tests of this fixture, while each test gets its own ResStorage
    // over it.
    static std::unique_ptr<ResourceLibrary> library = BarSkin().Open("controlbar_skin");
    skin = std::make_unique<ResStorage>(library.get(), 1033);
    skin->LoadSkin();
    // Small and off the middle and the top-left corner, where other tests on the shared
    // display look at the screen.
    frame = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(1290, 20), wxSize(300, 200));
    view = new FakeView(frame);
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    bar = new PlaybackControlDialog;
    ASSERT_TRUE(bar->Create(167, view));
    // A plain pointer: the fixture keeps the storage, which has to outlive the bar's use of it.
    bar->skin = skin.get();
    bar->Move(960, 700);
    // With this pane the band that keeps the bar visible starts at y = 830, which the hide test
    // relies on.
    view->pane_area = wxRect(0, 0, 1600, 900);
    // Start values: a state in which Escape does not leave full screen, and no view window, so a
    // toggle message has no receiver until a test registers one.
    engine().fullscreen_state = 0xFFFF0000u;
    engine().view_window = 0;
  }
  void TearDown() override {
    // Top-level windows are deleted later, during event handling, so events are pumped here while
    // the skin still exists.
    bar->Destroy();
    wxTheApp->SetTopWindow(nullptr);
    frame->Destroy();
    Pump(2);
  }

  // A drag across a slider of the bar, in its client coordinates.
  void Drag(CSliderCtrlEx* slider, const std::vector<int>& xs) {
    // ProcessEvent runs the handlers before it returns, so whatever the bar forwards directly is
    // recorded by the end of the drag.
    auto send = [&](wxEventType type, int x) {
      wxMouseEvent e(type);
      e.m_x = x;
      e.m_y = slider->GetClientSize().y / 2;
      e.m_leftDown = type != wxEVT_LEFT_UP;
      e.SetEventObject(slider);
      slider->GetEventHandler()->ProcessEvent(e);
    };
    // The first x is the press, the last the release and those between are moves: {5, 30, 55, 80}
    // moves twice, {5, 80} not at all. The list must not be empty.
    send(wxEVT_LEFT_DOWN, xs.front());
    for (std::size_t i = 1; i + 1 < xs.size(); ++i) send(wxEVT_MOTION, xs[i]);
    send(wxEVT_LEFT_UP, xs.back());
  }

  bool SendKey(wxEventType type, int key, bool alt = false) {
    wxKeyEvent e(type);
    e.m_keyCode = key;
    e.m_altDown = alt;
    // The key goes to a button, as it would with the focus on a child, so the bar has to catch it
    // there. The result tells whether a handler used the event up.
    e.SetEventObject(bar->play_button);
    return bar->play_button->GetEventHandler()->ProcessEvent(e);
  }

  // Shows `b` on the bottom of the full-screen area over a dark backdrop of its own and
  // writes the screen around it to `path`.
  void Shoot(PlaybackControlDialog* b, const std::string& path) {
    // Placing comes first, since the backdrop and the grabbed area are both taken from the bar's
    // final rectangle plus 20 pixels on each side.
    b->PlaceForFullScreen();
    const wxRect r = b->GetRect().Inflate(20, 20);
    auto* backdrop = new wxFrame(nullptr, wxID_ANY, "pane", r.GetPosition(), r.GetSize(),
                                 wxBORDER_NONE | wxFRAME_NO_TASKBAR);
    backdrop->SetBackgroundColour(wxColour(20, 60, 40));
    backdrop->Show();
    Pump(5);
    // Shown and raised after the backdrop, which would otherwise cover the bar.
    b->Show();
    b->Raise();
    Pump(20);
    // The grab reads the real screen, so the display gets time to draw both windows.
    wxMilliSleep(200);
    Pump(10);
    // Removes an earlier picture, so that an old file cannot pass for a new one.
    std::remove(path.c_str());
    // The crop is width x height + x + y in screen pixels; a bar at (490, 828) is grabbed from
    // +470+808.
    const std::string cmd = "import -window root -crop " + std::to_string(r.width) + "x" +
                            std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                            std::to_string(r.y) + " +repage '" + path + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    backdrop->Destroy();
  }

  std::unique_ptr<ResStorage> skin;
  wxFrame* frame = nullptr;
  FakeView* view = nullptr;
  PlaybackControlDialog* bar = nullptr;
};

}  // namespace

TEST_F(ControlBar, BuildsEveryControlFromTheSkinRelativeToTheBackground) {
  PlaybackControlDialog bare;
  ASSERT_TRUE(bare.Create(167, view));
  // Building without a skin has to fail before it creates any control.
  EXPECT_EQ(bare.BuildControls(64, 3), 0);  // no skin
  EXPECT_EQ(bare.background, nullptr);
  EXPECT_FALSE(bare.Create(168, view));

  // Both values are above their ranges on purpose; the checks below expect 128 for the volume and
  // 6 for the speed.
  ASSERT_EQ(bar->BuildControls(200, 9), 1);
  EXPECT_EQ(bar->GetClientSize(), wxSize(kBarWidth, kBarHeight));
  EXPECT_FALSE(bar->IsShown());
  // Rectangles are relative to the background, the parent of the controls. Play and pause share
  // one place, and so do the two speed units, so one of each pair has to be hidden in use.
  struct Placed {
    wxWindow* control;
    int id;
    wxRect rect;
  } placed[] = {
      {bar->background, 23002, {0, 0, kBarWidth, kBarHeight}},
      {bar->previous_button, 23003, {10, 32, 32, 32}},
      {bar->play_button, 23004, {46, 32, 32, 32}},
      {bar->pause_button, 23005, {46, 32, 32, 32}},
      {bar->stop_button, 23006, {82, 32, 32, 32}},
      {bar->step_button, 23007, {118, 32, 32, 32}},
      {bar->next_button, 23008, {154, 32, 32, 32}},
      {bar->capture_button, 23009, {200, 32, 32, 32}},
      {bar->defog_button, 23010, {236, 32, 32, 32}},
      {bar->position_slider, 23011, {10, 8, 600, 16}},
      {bar->volume_slider, 23012, {290, 38, 100, 16}},
      {bar->speed_slider, 23013, {404, 34, 84, 16}},
      {bar->speed_readout, 23014, {496, 32, 80, 34}},
      {bar->speed_label, 23015, {404, 52, 84, 16}},
      {bar->kmh_unit, 23016, {576, 44, 36, 14}},
      {bar->mph_unit, 23017, {576, 44, 36, 14}},
  };
  for (const Placed& p : placed) {
    ASSERT_NE(p.control, nullptr) << p.id;
    EXPECT_EQ(p.control->GetId(), p.id);
    EXPECT_EQ(p.control->GetRect(), p.rect) << p.id;
  }
  EXPECT_EQ(bar->volume_slider->position, 128);
  EXPECT_EQ(bar->volume_slider->range_max, 128);
  EXPECT_EQ(bar->speed_slider->position, 6);
  EXPECT_EQ(bar->speed_slider->range_max, 6);
  EXPECT_EQ(bar->position_slider->range_max, 100);
  EXPECT_EQ(bar->speed_label->GetLabel(), "4x");
  // Dashes until a speed has been reported.
  EXPECT_EQ(bar->speed_readout->GetLabel(), "    ---");
  EXPECT_EQ(bar->speed_readout->font_face, "Arial Bold");
  // Tenths of a point, so 190 is 19 points and the label's 80 is 8.
  EXPECT_EQ(bar->speed_readout->font_size, 190);
  EXPECT_EQ(bar->speed_readout->text_colour, RGB(141, 236, 255));
  EXPECT_EQ(bar->speed_label->font_size, 80);
  EXPECT_EQ(bar->speed_label->text_format, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The speed slider wears the main window's speed thumb, on its own track.
  EXPECT_EQ(bar->speed_slider->Geometry().thumb_width, 8);

  // Building twice adds nothing.
  const std::size_t children = bar->background->GetChildren().size();
  // Still reports success, although the controls exist already.
  EXPECT_EQ(bar->BuildControls(0, 0), 1);
  EXPECT_EQ(bar->background->GetChildren().size(), children);
}

TEST_F(ControlBar, VolumeAndSpeedAreClampedAndLabelled) {
  struct Case {
    int volume, speed, want_volume, want_speed;
    const char* label;
  } cases[] = {{-5, -1, 0, 0, "1/4x"}, {64, 3, 64, 3, "1x"}, {128, 2, 128, 2, "1/2x"}};
  for (const Case& c : cases) {
    // A new bar per case, because building a second time on the same bar adds nothing.
    PlaybackControlDialog b;
    ASSERT_TRUE(b.Create(167, view));
    b.skin = skin.get();
    ASSERT_EQ(b.BuildControls(c.volume, c.speed), 1);
    EXPECT_EQ(b.volume_slider->position, c.want_volume);
    EXPECT_EQ(b.speed_slider->position, c.want_speed);
    EXPECT_EQ(b.speed_label->GetLabel(), c.label);
  }
}

TEST_F(ControlBar, CommandsCallTheMainView) {
  ASSERT_EQ(bar->BuildControls(64, 3), 1);
  // Goes past both ends of the command range: 23001, 23002, 23011 and 23012 must add no call,
  // which leaves eight calls in id order.
  for (int id = 23001; id <= 23012; ++id) {
    wxCommandEvent e(wxEVT_BUTTON, id);
    bar->GetEventHandler()->ProcessEvent(e);
  }
  EXPECT_EQ(view->calls,
            (std::vector<std::string>{"PlayPrevious", "Play", "Pause", "Stop(false)", "StepFrame",
                                      "PlayNext", "ShowCaptureMenu", "OpenDefog"}));
  // A real click on the pause button: pressed, then released over it.
  view->calls.clear();
  bar->Show();
  Pump();
  for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
    wxMouseEvent e(type);
    // The middle of the 32 x 32 button, in its own coordinates.
    e.m_x = e.m_y = 16;
    e.SetEventObject(bar->pause_button);
    bar->pause_button->GetEventHandler()->ProcessEvent(e);
  }
  // Waits for the call rather than expecting it as soon as the release has been handled.
  EXPECT_TRUE(PumpUntil([&] { return !view->calls.empty(); }));
  EXPECT_EQ(view->calls, std::vector<std::string>{"Pause"});
}

TEST_F(ControlBar, HidesOnlyWhenTheCursorLeftTheBottomBand) {
  ASSERT_EQ(bar->BuildControls(64, 3), 1);
  wxPoint cursor(800, 860);
  // Replaces the real pointer, so the test decides where the cursor is.
  bar->cursor_position = [&] { return cursor; };
  bar->Show();
  EXPECT_TRUE(bar->hide_timer_running());
  EXPECT_EQ(bar->hide_timer.GetInterval(), 5000);
  // Called directly to spare the five seconds. At y = 860 the cursor is inside the band, so the
  // bar stays and its timer goes on.
  bar->OnHideTimer();
  EXPECT_TRUE(bar->IsShown());
  EXPECT_TRUE(bar->hide_timer_running());
  // The last row above the band, which starts at 830: now the bar hides and the timer stops.
  cursor.y = 829;
  bar->OnHideTimer();
  EXPECT_FALSE(bar->IsShown());
  EXPECT_FALSE(bar->hide_timer_running());

  // The real timer: it keeps firing while the cursor stays low, and the bar stays.
  bar->hide_delay_ms = 60;
  cursor.y = 899;
  // Showing starts the timer again, so the shorter delay has to be set before this call.
  bar->Show();
  // Half a second leaves room for about eight firings of a 60 ms timer.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (std::chrono::steady_clock::now() < until) Pump(2);
  EXPECT_TRUE(bar->IsShown());
  EXPECT_TRUE(bar->hide_timer_running());
  cursor.y = 100;
  EXPECT_TRUE(PumpUntil([&] { return !bar->IsShown(); }));
  EXPECT_FALSE(bar->hide_timer_running());
}

TEST_F(ControlBar, MouseMovesAndCommandsPutTheHideOff) {
  ASSERT_EQ(bar->BuildControls(64, 3), 1);
  // Far above the band, so any expiry of the timer hides the bar and only a restart can keep it
  // visible.
  bar->cursor_position = [] { return wxPoint(10, 10); };
  bar->hide_delay_ms = 800;
  using Clock = std::chrono::steady_clock;
  auto wait = [](int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) Pump(1);
  };
  // The first round restarts the timer with a mouse move over a child slider, the second with a
  // command.
  for (int kind = 0; kind < 2; ++kind) {
    bar->Show();
    const auto shown = Clock::now();
    wait(450);
    const auto restarted = Clock::now();
    if (kind == 0) {
      wxMouseEvent move(wxEVT_MOTION);
      move.SetEventObject(bar->volume_slider);
      bar->volume_slider->GetEventHandler()->ProcessEvent(move);
    } else {
      wxCommandEvent e(wxEVT_BUTTON, 23001);  // an id that calls nothing still counts
      bar->GetEventHandler()->ProcessEvent(e);
    }
    // 450 + 550 = 1000 ms is past the first 800 ms deadline, but just 550 ms after the restart.
    wait(550);  // past the first deadline, before the restarted one
    const auto checked = Clock::now();
    // On a slow machine the waits can overrun. The check then proves nothing and is left out
    // rather than failing.
    if (restarted - shown < std::chrono::milliseconds(800) &&
        checked - restarted < std::chrono::milliseconds(800)) {
      EXPECT_TRUE(bar->IsShown()) << kind;
    }
    // The bar still has to hide in the end, which also gives the second round a hidden bar to
    // start from.
    EXPECT_TRUE(PumpUntil([&] { return !bar->IsShown(); })) << kind;
  }
}

TEST_F(ControlBar, SliderDragsReachTheMainViewAsItsOwnSliders) {
  ASSERT_EQ(bar->BuildControls(64, 3), 1);
  bar->Show();
  Pump();
  bar->SetViewSliders(view->position, view->volume, view->speed);

  // The two moves make the slider send track notifications, which the bar must hold back for this
  // slider.
  Drag(bar->position_slider, {50, 120, 250, 310});
  ASSERT_EQ(view->scrolls.size(), 1u);  // only the end of the drag
  EXPECT_EQ(view->scrolls[0].source, view->position);
  EXPECT_EQ(view->scrolls[0].id, 20017);
  EXPECT_EQ(view->scrolls[0].code, SB_ENDSCROLL);
  EXPECT_EQ(view->scrolls[0].position, bar->position_slider->position);
  // x = 310 is about half of the 600 pixel slider with its range of 100, so 40 leaves room for
  // margins and thumb width.
  EXPECT_GT(view->scrolls[0].position, 40);

  view->scrolls.clear();
  Drag(bar->volume_slider, {10, 40, 60});
  ASSERT_EQ(view->scrolls.size(), 1u);
  EXPECT_EQ(view->scrolls[0].source, view->volume);

  view->scrolls.clear();
  Drag(bar->speed_slider, {5, 30, 55, 80});
  // The press sends nothing, the moves to 30 and 55 send one each and the release at 80 sends the
  // third.
  ASSERT_EQ(view->scrolls.size(), 3u);  // every thumb move and the end
  std::vector<int> codes;
  for (const auto& s : view->scrolls) {
    EXPECT_EQ(s.source, view->speed);
    codes.push_back(s.code);
  }
  EXPECT_EQ(codes, (std::vector<int>{SB_THUMBTRACK, SB_THUMBTRACK, SB_ENDSCROLL}));
  // x = 80 is close to the right end of the 84 pixel slider, so the drag ends on the highest
  // speed.
  EXPECT_EQ(view->scrolls.back().position, 6);

  // No main-view slider known, or one that is gone: nothing is sent.
  view->scrolls.clear();
  bar->SetViewSliders(nullptr, view->volume, view->speed);
  Drag(bar->position_slider, {50, 310});
  // A child window is deleted at once, so the bar has to notice that the slider it was given no
  // longer exists.
  view->speed->Destroy();
  Drag(bar->speed_slider, {5, 80});
  EXPECT_TRUE(view->scrolls.empty());
}

TEST_F(ControlBar, KeysBeforeTheDialogSeesThem) {
  ASSERT_EQ(bar->BuildControls(64, 3), 1);
  bar->Show();
  Pump();
  int hooks_seen = 0;
  // Counts the key hooks that get as far as the dialog and passes them on, so the count does not
  // change what happens to the key.
  bar->Bind(wxEVT_CHAR_HOOK, [&](wxKeyEvent& e) {
    ++hooks_seen;
    e.Skip();
  });

  // Space released: play/pause toggle to the main view's window, once it is known.
  SendKey(wxEVT_KEY_UP, WXK_SPACE);
  EXPECT_TRUE(view->messages.empty());
  // From here on the bar can find the view's window, and the same key now delivers the message.
  engine().view_window = RegisterWindow(view);
  SendKey(wxEVT_KEY_UP, WXK_SPACE);
  EXPECT_EQ(view->messages, std::vector<std::uint32_t>{WM_TOGGLE_PLAY});

  // Escape released leaves full screen only for channel 0 or 1.
  struct Case {
    // The upper 16 bits hold the channel: 0x00010000 is channel 1 and 0x00000001 is channel 0,
    // while 0xFFFF and 2 lead to no call.
    std::uint32_t state;
    const char* call;
  } cases[] = {{0x00010000u, "SetFullScreen(0,1)"},
               {0x00000001u, "SetFullScreen(0,0)"},
               {0xFFFF0000u, nullptr},
               {0x00020000u, nullptr}};
  for (const Case& c : cases) {
    view->calls.clear();
    engine().fullscreen_state = c.state;
    SendKey(wxEVT_KEY_UP, WXK_ESCAPE);
    if (c.call)
      EXPECT_EQ(view->calls, std::vector<std::string>{c.call}) << std::hex << c.state;
    else
      EXPECT_TRUE(view->calls.empty()) << std::hex << c.state;
  }

  // Enter and Escape pressed are used up: the dialog never closes on them.
  for (int key : {WXK_RETURN, WXK_ESCAPE, WXK_NUMPAD_ENTER}) {
    // True means a handler consumed the key; the zero count below shows that it did not get to the
    // dialog's own hook.
    EXPECT_TRUE(SendKey(wxEVT_CHAR_HOOK, key));
    EXPECT_TRUE(SendKey(wxEVT_KEY_DOWN, key));
  }
  EXPECT_EQ(hooks_seen, 0);
  // An ordinary key does get through, which proves that the counter works.
  SendKey(wxEVT_CHAR_HOOK, 'A');
  EXPECT_EQ(hooks_seen, 1);
  Pump();
  EXPECT_TRUE(bar->IsShown());

  // Alt+F4 closes the application's main window, not the bar.
  int closes = 0;
  frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& e) {
    ++closes;
    // The veto keeps the frame alive, so a second close can be counted and TearDown still has a
    // frame to destroy.
    e.Veto();
  });
  EXPECT_TRUE(SendKey(wxEVT_CHAR_HOOK, WXK_F4, true));
  EXPECT_EQ(closes, 1);
  bar->Close();  // a window manager's close request goes the same way
  EXPECT_EQ(closes, 2);
  EXPECT_TRUE(bar->IsShown());
}

TEST_F(ControlBar, PlacesOnTheFullScreenAreaAndShowsTheSpeed) {
  ASSERT_EQ(bar->BuildControls(64, 3), 1);
  bar->PlaceForFullScreen();
  // (1600 - 620) / 2 = 490 and 900 - 72 = 828.
  EXPECT_EQ(bar->GetRect(), wxRect(490, 828, kBarWidth, kBarHeight));
  view->pane_area = wxRect(1600, 0, 1280, 720);
  bar->PlaceForFullScreen();
  // (1280 - 620) / 2 = 330 from the pane's left edge, and 720 - 72 = 648.
  EXPECT_EQ(bar->GetPosition(), wxPoint(1600 + 330, 648));
  // Not measured yet: the owner's monitor.
  view->pane_area.width = 0;
  // A pane of width 0 is ignored; the expected area is that of display 0, so the fixture's frame
  // has to be on that display.
  EXPECT_EQ(bar->FullScreenArea(), wxDisplay(0u).GetGeometry());

  bar->ShowSpeed(57);
  EXPECT_EQ(bar->speed_value, 57);
  EXPECT_EQ(bar->speed_readout->GetLabel(), "    57");
  bar->ShowSpeed(-3);
  // The value is kept as given; the dashes affect the text alone.
  EXPECT_EQ(bar->speed_value, -3);
  EXPECT_EQ(bar->speed_readout->GetLabel(), "    ---");
}

TEST_F(ControlBar, ScreenshotOverAFullScreenPane) {
  ASSERT_EQ(bar->BuildControls(90, 4), 1);
  // Pause and mph lie on top of play and km/h, so one of each pair is hidden for the picture.
  bar->pause_button->Hide();
  bar->mph_unit->Hide();
  // The range comes first: with the initial maximum of 100, SetPos would clamp 640.
  bar->position_slider->SetRange(0, 1800);
  bar->position_slider->SetPos(640);
  bar->ShowSpeed(87);
  const std::string path = TestTempDir("screenshots").string() + "/control_bar.png";
  Shoot(bar, path);

  // What the bar shows, from its own paint: background gradient and the play icon.
  wxBitmap shot(bar->GetClientSize());
  {
    wxMemoryDC dc(shot);
    // Paints into a bitmap, so these two checks do not depend on what the screen shows.
    bar->background->Render(dc);
  }
  const wxImage img = shot.ConvertToImage();
  // Black would point to an unpainted spot, and magenta to the key colour showing through.
  EXPECT_NE(PixelAt(img, 300, 60), RGB(0, 0, 0));
  EXPECT_NE(PixelAt(img, 300, 60), RGB(255, 0, 255));
  wxImage screen(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(screen.IsOk());
  // The bar's play button is on the screen where the bar was placed: 490 + 46 + 16, 828 + 48.
  const COLORREF icon = PixelAt(screen, 20 + 46 + 18, 20 + 48);
  // The picture starts 20 pixels left of and above the bar, so the sample at (84, 68) lies inside
  // the play button. Red above 150 tells the light icon from the backdrop, whose red is 20.
  EXPECT_GT(GetRValue(icon), 150) << std::hex << icon;
}

TEST_F(ControlBar, ShippedSkinInEveryLanguage) {
  std::string error;
  auto library = ResourceLibrary::Open(KAVRIN_BUILT_LIBRARY, &error);
  ASSERT_TRUE(library) << error;
  // Declared outside the loop because the bar kept for the screenshot still points to this storage
  // afterwards.
  std::unique_ptr<ResStorage> english;
  PlaybackControlDialog* shown = nullptr;
  for (int language : {1033, 1041, 1042, 1049}) {
    auto shipped = std::make_unique<ResStorage>(library.get(), language);
    shipped->LoadSkin();
    auto* b = new PlaybackControlDialog;
    ASSERT_TRUE(b->Create(167, view));
    b->skin = shipped.get();
    ASSERT_EQ(b->BuildControls(100, 5), 1) << language;
    // Sizes and images are checked for presence, not exact values, so the layout may differ
    // between languages.
    EXPECT_FALSE(b->GetClientSize().x <= 0 || b->GetClientSize().y <= 0) << language;
    EXPECT_TRUE(b->background->piece(CStaticEx::START).IsOk()) << language;
    for (CButtonEx* button : {b->previous_button, b->play_button, b->pause_button, b->stop_button,
                              b->step_button, b->next_button, b->capture_button, b->defog_button}) {
      EXPECT_TRUE(button->image(CButtonEx::IMG_NORMAL).IsOk())
          << language << " " << button->GetId();
      EXPECT_FALSE(button->GetRect().IsEmpty()) << language << " " << button->GetId();
    }
    for (CSliderCtrlEx* slider : {b->position_slider, b->volume_slider, b->speed_slider}) {
      EXPECT_GT(slider->Geometry().thumb_width, 0) << language << " " << slider->GetId();
      // The track has to keep some length beside the thumb, or the slider could not be moved.
      EXPECT_GT(slider->Geometry().track_length(), 0) << language << " " << slider->GetId();
    }
    for (CStaticEx* s : {b->speed_readout, b->speed_label, b->kmh_unit, b->mph_unit})
      EXPECT_FALSE(s->GetRect().IsEmpty()) << language << " " << s->GetId();
    if (language == 1033) {
      // Moving the pointer leaves the storage at the same address, so b->skin stays valid.
      english = std::move(shipped);
      shown = b;
    } else {
      b->Destroy();
    }
  }
  ASSERT_NE(shown, nullptr);
  shown->play_button->Hide();
  shown->mph_unit->Hide();
  // As above, the range has to grow before position 1100 fits.
  shown->position_slider->SetRange(0, 1800);
  shown->position_slider->SetPos(1100);
  shown->ShowSpeed(64);
  const std::string path = TestTempDir("screenshots").string() + "/control_bar_shipped_skin.png";
  Shoot(shown, path);
  // Asks just for a readable PNG; the pixels are not compared.
  EXPECT_TRUE(wxImage(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG).IsOk());
  shown->Destroy();
}
