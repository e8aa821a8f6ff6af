#include "defog/defog_dlg.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "defog_skin.h"
#include "skin/button_ex.h"
#include "skin/res_storage.h"
#include "skin/resource_library.h"
#include "skin/skin_messages.h"
#include "skin/slider_ctrl_ex.h"
#include "skin/static_ex.h"
#include "snapshot/snapshot.h"
#include "wx_test_util.h"

using namespace kavrin;
using namespace kavrin::test;

namespace {

// Built on the first call and kept for the whole run, so the tests share one archive. Dialogs hold
// the returned raw pointer and must not delete it.
const ResourceLibrary* Library() {
  static std::unique_ptr<ResourceLibrary> library = DefogSkin().Open("defog_skin");
  return library.get();
}

DibBitmap Filtered(const DibBitmap& captured, int level) {
  return ImageToBitmap(DefogImage(BitmapToImage(captured), level));
}

// Grabs `r` of the screen into `file` until `shows` holds of it or ten seconds have passed;
// returns the last grab.
wxImage ScreenWhen(const wxRect& r, const std::string& file,
                   const std::function<bool(const wxImage&)>& shows) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const std::string cmd = "import -window root -crop " + std::to_string(r.width) + "x" +
                          std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                          std::to_string(r.y) + " +repage '" + file + "'";
  wxImage screen;
  do {
    Pump(5);
    std::remove(file.c_str());
    if (std::system(cmd.c_str()) != 0) {
      ADD_FAILURE() << cmd;
      return wxImage();
    }
    screen = wxImage(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
  } while (!(screen.IsOk() && shows(screen)) && std::chrono::steady_clock::now() < until);
  return screen;
}

// The fixture owns the skin, while the dialog only borrows it through a raw pointer. Members are
// destroyed after TearDown, so the skin is still there when the two windows go. The windows are
// freed with Destroy, not delete.
class DefogWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    skin = std::make_unique<ResStorage>(Library(), 1033);
    skin->LoadSkin();
    frame = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(0, 0), wxSize(400, 300));
    dlg = new DefogDlg;
    // A failed assertion here skips the test body but not TearDown, which works because frame and
    // dlg are both set by now.
    ASSERT_TRUE(dlg->Create(frame));
    dlg->skin = skin.get();
    dlg->strings = Library();
    dlg->language = 1033;
    dlg->view = frame;
    // Setup does nothing while the skin field is null, so the fields above have to be filled
    // first.
    dlg->SetupDefogWindow();
    // Low on the left: other tests look at the top-left corner and the middle of the shared
    // display meanwhile.
    dlg->Move(20, 520);
  }
  void TearDown() override {
    dlg->Destroy();
    frame->Destroy();
    // Destroy on a top-level window only queues the deletion; handling events here lets it happen
    // before the next test starts.
    Pump(2);
  }
  // A mouse event on pane `i` at a point of the pane's client area.
  void PaneMouse(int i, wxEventType type, wxPoint at) {
    wxWindow* w = dlg->panes[i].window;
    wxMouseEvent e(type);
    e.m_x = at.x;
    e.m_y = at.y;
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
  }
  wxImage PaintedPane(int i) {
    const wxSize size = dlg->panes[i].window->GetClientSize();
    // The grey 9, 9, 9 is not the black that the tests look for, so an area left unpainted cannot
    // pass for a black band.
    return RenderWith(size.x, size.y, RGB(9, 9, 9), [&](wxDC& dc) { dlg->PaintPane(i, dc); });
  }

  std::unique_ptr<ResStorage> skin;
  wxFrame* frame = nullptr;
  DefogDlg* dlg = nullptr;
};

}  // namespace

TEST_F(DefogWindow, TemplateLayoutWithoutASkin) {
  DefogDlg plain;
  ASSERT_TRUE(plain.Create(frame));
  plain.SetupDefogWindow();  // no skin storage: nothing happens
  EXPECT_FALSE(plain.IsShown());
  EXPECT_TRUE(plain.HasFlag(wxSTAY_ON_TOP));
  EXPECT_EQ(plain.GetClientSize(), plain.ConvertDialogToPixels(wxSize(591, 242)));
  EXPECT_EQ(plain.PaneRect(0), wxRect(plain.ConvertDialogToPixels(wxPoint(7, 7)),
                                      plain.ConvertDialogToPixels(wxSize(286, 174))));
  EXPECT_EQ(plain.PaneRect(1).GetPosition(), plain.ConvertDialogToPixels(wxPoint(298, 7)));
  EXPECT_EQ(plain.pieces[0], nullptr);
  EXPECT_EQ(plain.save_button, nullptr);
  EXPECT_EQ(plain.GetChildren().size(), 2u);  // the two panes only
  // Without a picture, controls of a pane do nothing but move the level.
  plain.ZoomIn(0);
  plain.FitPane(1);
  plain.ChangeLevel(0, 7);
  EXPECT_EQ(plain.panes[0].level, 7);
  EXPECT_FALSE(plain.panes[0].filter_timer.IsRunning());
}

TEST_F(DefogWindow, SkinSetupPlacesEveryControl) {
  EXPECT_EQ(dlg->GetClientSize(), wxSize(kDefogWidth, kDefogHeight));
  // Each rect is relative to the control's parent, as GetRect reports it. The skin gives window
  // coordinates, so for children of the bottom piece its top is taken off: slider 302 - 284 = 18,
  // level text 298 - 284 = 14. A null tip means that no tooltip is checked.
  struct Placed {
    wxWindow* control;
    int id;
    wxRect rect;
    const char* tip;
  } placed[] = {
      {dlg->save_button, 23502, {688, 4, 26, 26}, "Save pictures"},
      {dlg->print_button, 23503, {718, 4, 26, 26}, "Print pictures"},
      {dlg->close_button, 23504, {748, 4, 26, 26}, "Close"},
      {dlg->panes[0].zoom_in, 23505, {14, 298, 26, 26}, "Zoom in"},
      {dlg->panes[0].zoom_out, 23506, {46, 298, 26, 26}, "Zoom out"},
      {dlg->panes[0].fit, 23507, {78, 298, 26, 26}, "Fit to window"},
      {dlg->panes[1].zoom_in, 23508, {399, 298, 26, 26}, "Zoom in"},
      {dlg->panes[1].zoom_out, 23509, {431, 298, 26, 26}, "Zoom out"},
      {dlg->panes[1].fit, 23510, {463, 298, 26, 26}, "Fit to window"},
      {dlg->pieces[0], 23511, {0, 0, kDefogWidth, 34}, nullptr},
      {dlg->pieces[3], 23514, {385, 34, 10, 250}, nullptr},
      {dlg->pieces[4], 23515, {0, 284, kDefogWidth, 56}, nullptr},
      // Sliders and level texts lie on the bottom piece, placed relative to it.
      {dlg->panes[0].level_slider, 23516, {130, 18, 190, 20}, nullptr},
      {dlg->panes[1].level_slider, 23517, {515, 18, 190, 20}, nullptr},
      {dlg->panes[0].level_text, 23518, {326, 14, 40, 28}, nullptr},
      {dlg->panes[1].level_text, 23519, {711, 14, 40, 28}, nullptr},
      {dlg->panes[0].window, 1024, {10, 34, 375, 250}, nullptr},
      {dlg->panes[1].window, 1025, {395, 34, 375, 250}, nullptr},
  };
  for (const Placed& p : placed) {
    ASSERT_NE(p.control, nullptr) << p.id;
    EXPECT_EQ(p.control->GetId(), p.id);
    EXPECT_EQ(p.control->GetRect(), p.rect) << p.id;
    if (p.tip) {
      ASSERT_NE(p.control->GetToolTip(), nullptr) << p.id;
      EXPECT_EQ(p.control->GetToolTip()->GetTip(), p.tip);
    }
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(dlg->panes[i].level_slider->GetParent(), dlg->pieces[4]);
    EXPECT_EQ(dlg->panes[i].level_slider->range_max, 15);
    EXPECT_EQ(dlg->panes[i].level_text->GetLabel(), "0");
    EXPECT_TRUE(dlg->pieces[i]->style_flags & STATIC_HANDLE);
  }
  // Pane 2's controls wear pane 1's images.
  EXPECT_EQ(PixelAt(dlg->panes[1].zoom_in->image(CButtonEx::IMG_NORMAL), 13, 13),
            PixelAt(dlg->panes[0].zoom_in->image(CButtonEx::IMG_NORMAL), 13, 13));
  // The second slider's skin item names no images, so the width of 10 comes from the first
  // slider's 10 by 18 thumb bitmap.
  EXPECT_EQ(dlg->panes[1].level_slider->Geometry().thumb_width, 10);
  // Set up once only.
  const std::size_t children = dlg->GetChildren().size();
  dlg->SetupDefogWindow();
  EXPECT_EQ(dlg->GetChildren().size(), children);
}

TEST_F(DefogWindow, SetPicturesResetsLevelsAndFits) {
  const DibBitmap front = HazyPicture(640, 360), rear = HazyPicture(320, 240, 1);
  dlg->SetPictures(front, rear);
  // Leaves both panes with levels, pending filter runs and a zoom, so that the next SetPictures
  // has something to reset. A timer left running would later filter the wrong picture.
  dlg->ChangeLevel(0, 4);
  dlg->ChangeLevel(1, 9);
  dlg->ZoomIn(0);
  dlg->SetPictures(front, std::nullopt);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(dlg->panes[i].level, 0);
    EXPECT_EQ(dlg->panes[i].level_text->GetLabel(), "0");
    EXPECT_EQ(dlg->panes[i].level_slider->position, 0);
    EXPECT_FALSE(dlg->panes[i].filter_timer.IsRunning());
  }
  const DefogDlg::Pane& p = dlg->panes[0];
  ASSERT_TRUE(p.has_picture());
  // The fit fills the pane's width of 375: zoom 375 / 640 = 0.5859, height 360 * 0.5859 = 210.9.
  // The free 39.1 rows are halved to 19.5 and truncated, which gives the offset 19.
  EXPECT_DOUBLE_EQ(p.zoom, 375.0 / 640);
  EXPECT_EQ(p.offset, wxPoint(0, 19));
  EXPECT_EQ(p.width, 640);
  EXPECT_EQ(p.shown->bits, front.bits);
  EXPECT_NE(p.shown->bits.data(), p.captured->bits.data());  // an independent copy
  EXPECT_FALSE(dlg->panes[1].has_picture());

  // The rear pane is black; the front one shows the picture between black bands.
  const wxImage rear_painted = PaintedPane(1);
  EXPECT_EQ(PixelAt(rear_painted, 187, 125), RGB(0, 0, 0));
  const wxImage front_painted = PaintedPane(0);
  EXPECT_EQ(PixelAt(front_painted, 187, 10), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(front_painted, 187, 240), RGB(0, 0, 0));
  const wxImage shown = dlg->ShownImage(0);
  // Both points show the same spot: pane row 22 is 3 rows into the picture, or 3 / 0.586 = 5 rows
  // of the original, and column 187 / 0.586 = 319. The tolerance of 6 leaves room for scaling.
  const COLORREF sky = PixelAt(shown, 320, 5), painted = PixelAt(front_painted, 187, 22);
  EXPECT_NEAR(GetBValue(painted), GetBValue(sky), 6);
  EXPECT_NEAR(GetRValue(painted), GetRValue(sky), 6);
}

TEST_F(DefogWindow, LevelChangesRunTheFilterOnTheCapturedPicture) {
  const DibBitmap front = HazyPicture(320, 180);
  dlg->SetPictures(front, HazyPicture(160, 120, 2));

  // 0 -> 3 -> 0 at once: no filter, the captured picture stays on show.
  dlg->ChangeLevel(0, 3);
  // ChangeLevel filters nothing itself, it arms a one-shot timer of 1000 ms. Going back to 0
  // before it fires stops it again, which is why no run is counted below.
  EXPECT_TRUE(dlg->panes[0].filter_timer.IsRunning());
  EXPECT_EQ(dlg->panes[0].filter_timer.GetInterval(), 1000);
  EXPECT_TRUE(dlg->panes[0].filter_timer.IsOneShot());
  dlg->ChangeLevel(0, 0);
  EXPECT_FALSE(dlg->panes[0].filter_timer.IsRunning());
  EXPECT_EQ(dlg->panes[0].filter_runs, 0);
  EXPECT_EQ(dlg->panes[0].shown->bits, front.bits);

  // Level 15, then level 1: the second result comes from the captured picture.
  dlg->ChangeLevel(0, 15);
  // Does at once what the timer would do after a second. No events are handled between these
  // calls, so the timer cannot add a run to the two counted below.
  dlg->RunFilter(0);
  EXPECT_EQ(dlg->panes[0].shown->bits, Filtered(front, 15).bits);
  EXPECT_EQ(dlg->panes[0].shown->bits_per_pixel, 24);
  dlg->ChangeLevel(0, 1);
  dlg->RunFilter(0);
  EXPECT_EQ(dlg->panes[0].shown->bits, Filtered(front, 1).bits);
  EXPECT_EQ(dlg->panes[0].captured->bits, front.bits);
  EXPECT_EQ(dlg->panes[0].filter_runs, 2);

  // The slider's report drives the same change, and the real timer fires a second later.
  wxCommandEvent scroll(EVT_SKIN_HSCROLL, 23517);
  // The event's int packs two values: the position in the upper 16 bits and the scroll code in the
  // lower 16, so this reads as position 5.
  scroll.SetInt((5 << 16) | SB_THUMBTRACK);
  scroll.SetEventObject(dlg->panes[1].level_slider);
  dlg->GetEventHandler()->ProcessEvent(scroll);
  EXPECT_EQ(dlg->panes[1].level, 5);
  EXPECT_EQ(dlg->panes[1].level_text->GetLabel(), "5");
  // The clock is read after the timer has started, so the measured wait can be slightly under 1000
  // ms; the check for 900 allows for that. The limit of 5 seconds turns a timer that never fires
  // into a failed check, not an endless loop.
  const auto start = std::chrono::steady_clock::now();
  while (dlg->panes[1].filter_runs == 0 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
    Pump(2);
  EXPECT_EQ(dlg->panes[1].filter_runs, 1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_EQ(dlg->panes[1].shown->bits, Filtered(*dlg->panes[1].captured, 5).bits);
  // Other codes of the slider (a button-down) change nothing.
  scroll.SetInt((9 << 16) | 4);
  dlg->GetEventHandler()->ProcessEvent(scroll);
  EXPECT_EQ(dlg->panes[1].level, 5);
}

TEST_F(DefogWindow, ZoomFitAndPan) {
  dlg->SetPictures(HazyPicture(640, 360), HazyPicture(640, 360, 3));
  dlg->Show();
  Pump();
  const double fit = 375.0 / 640;
  DefogDlg::Pane& p = dlg->panes[0];

  // At the fit value a drag does nothing.
  PaneMouse(0, wxEVT_LEFT_DOWN, {100, 100});
  EXPECT_FALSE(dlg->dragging);

  // Zoom in once: panning moves the picture by the mouse movement.
  wxCommandEvent zoom_in(wxEVT_BUTTON, 23505);
  dlg->GetEventHandler()->ProcessEvent(zoom_in);
  EXPECT_NEAR(p.zoom, fit + 0.1, 1e-12);
  PaneMouse(0, wxEVT_LEFT_DOWN, {100, 100});
  EXPECT_TRUE(dlg->dragging);
  PaneMouse(0, wxEVT_MOTION, {80, 90});
  PaneMouse(0, wxEVT_LEFT_UP, {70, 85});
  EXPECT_FALSE(dlg->dragging);
  // From (100, 100) to (80, 90) is -20, -10, and the release at (70, 85) adds -10, -5. The release
  // therefore counts as a last movement, and the total is -30, -15.
  EXPECT_EQ(p.offset, wxPoint(-30, 19 - 15));

  // Zoom out: one step, then back to the fit with the offsets reset.
  dlg->ZoomOut(0);
  dlg->ZoomOut(0);
  EXPECT_DOUBLE_EQ(p.zoom, fit);
  EXPECT_EQ(p.offset, wxPoint(0, 19));
  dlg->ZoomOut(0);  // at the fit value: fits again
  EXPECT_DOUBLE_EQ(p.zoom, fit);

  // A drag that starts in the front pane and moves into the rear pane moves neither there.
  dlg->ZoomIn(0);
  dlg->ZoomIn(1);
  // Both panes are now zoomed off the fit, since at the fit no drag would start and unchanged
  // offsets would prove nothing.
  const wxPoint rear_offset = dlg->panes[1].offset;
  const wxPoint front_offset = p.offset;
  // These methods take dialog coordinates, unlike PaneMouse. The front pane spans x 10 to 385 and
  // the rear pane 395 to 770, so the drag starts in front at 200 and is already in the rear pane
  // at 420.
  dlg->OnLeftDown({200, 100});
  dlg->OnMouseMove({420, 120});  // inside the rear pane
  dlg->OnMouseMove({500, 130});
  dlg->OnLeftUp({520, 140});
  EXPECT_EQ(dlg->panes[1].offset, rear_offset);
  EXPECT_EQ(p.offset, front_offset);
  EXPECT_FALSE(dlg->dragging);
  // The pane's edge is outside: a press on it starts nothing.
  dlg->OnLeftDown({10, 100});
  EXPECT_FALSE(dlg->dragging);
  // Fit button of the rear pane.
  wxCommandEvent fit2(wxEVT_BUTTON, 23510);
  dlg->GetEventHandler()->ProcessEvent(fit2);
  EXPECT_DOUBLE_EQ(dlg->panes[1].zoom, fit);
}

TEST_F(DefogWindow, CloseCommandEnterAndEscapeHide) {
  // The ways are 0 for the close button, 1 for Enter, 2 for Escape and 3 for a plain Close(). Each
  // must hide the dialog and not destroy it, as the next round shows the same object again.
  for (int how = 0; how < 4; ++how) {
    dlg->Show();
    Pump();
    ASSERT_TRUE(dlg->IsShown());
    if (how == 0) {
      wxCommandEvent e(wxEVT_BUTTON, 23504);
      dlg->GetEventHandler()->ProcessEvent(e);
    } else if (how == 3) {
      dlg->Close();
    } else {
      // Keys reach the window ahead of the focused control, which would swallow them.
      wxKeyEvent key(wxEVT_CHAR_HOOK);
      key.m_keyCode = how == 1 ? WXK_RETURN : WXK_ESCAPE;
      key.SetEventObject(dlg->panes[0].zoom_in);
      dlg->panes[0].zoom_in->GetEventHandler()->ProcessEvent(key);
    }
    EXPECT_FALSE(dlg->IsShown()) << how;
  }
}

TEST_F(DefogWindow, SaveWritesTheShownPicturesOfPresentChannels) {
  const std::string dir = TestTempDir("defog_save").string();
  for (const char* f : {"a-CH1.png", "a-CH2.png", "b-CH1.png", "b-CH2.png"})
    std::remove((dir + "/" + f).c_str());
  std::string next = dir + "/a.png";
  int asked = 0;
  SetSnapshotNameChooser([&](wxWindow*, const std::string& initial) {
    EXPECT_EQ(initial, "clip_01m05s.jpg");
    ++asked;
    std::string chosen = next;
    next.clear();
    return chosen;
  });
  dlg->SetPictures(HazyPicture(320, 180), HazyPicture(320, 180, 1));
  dlg->initial_name = SnapshotInitialName("/card/clip.AVI", 65);
  dlg->ChangeLevel(1, 6);
  dlg->RunFilter(1);
  wxCommandEvent save(wxEVT_BUTTON, 23502);
  dlg->GetEventHandler()->ProcessEvent(save);
  EXPECT_EQ(asked, 1);
  const wxImage front(dir + "/a-CH1.png", wxBITMAP_TYPE_PNG);
  const wxImage rear(dir + "/a-CH2.png", wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(front.IsOk());
  ASSERT_TRUE(rear.IsOk());
  EXPECT_EQ(std::memcmp(front.GetData(), dlg->ShownImage(0).GetData(), 320 * 180 * 3), 0);
  // The rear file holds the filtered picture.
  EXPECT_EQ(std::memcmp(rear.GetData(), dlg->ShownImage(1).GetData(), 320 * 180 * 3), 0);
  EXPECT_NE(
      std::memcmp(rear.GetData(), ImageFromDib(*dlg->panes[1].captured).GetData(), 320 * 180 * 3),
      0);

  // Only the rear camera: only "-CH2.", and no question although b-CH1.png exists.
  ASSERT_TRUE(front.SaveFile(dir + "/b-CH1.png", wxBITMAP_TYPE_PNG));
  setenv("KAVRIN_MESSAGE_BOXES", "stderr:no", 1);
  dlg->SetPictures(std::nullopt, HazyPicture(200, 100, 2));
  next = dir + "/b.png";
  asked = 0;
  dlg->SavePictures();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(wxFileExists(dir + "/b-CH2.png"));
  unsetenv("KAVRIN_MESSAGE_BOXES");
  SetSnapshotNameChooser(nullptr);
}

TEST_F(DefogWindow, ScreenshotWithBothPictures) {
  dlg->SetPictures(HazyPicture(640, 360), HazyPicture(640, 360, 1));
  dlg->ChangeLevel(0, 4);
  dlg->RunFilter(0);
  dlg->ZoomIn(1);
  dlg->ZoomIn(1);
  dlg->panes[1].offset = wxPoint(-60, -20);
  dlg->Move(20, 520);
  dlg->Show();
  dlg->Raise();
  const std::string path = TestTempDir("screenshots").string() + "/defog_window.png";
  const wxPoint pane = dlg->PaneRect(0).GetPosition() + wxPoint(20, 20);
  const CButtonEx* const buttons[] = {dlg->close_button, dlg->panes[0].fit, dlg->panes[1].zoom_in};
  auto button_shown = [&](const wxImage& screen, const CButtonEx* b) {
    const wxPoint at = b->GetPosition() + wxPoint(20 + 4, 20 + 20);
    return PixelAt(screen, at.x, at.y) == PixelAt(b->image(CButtonEx::IMG_NORMAL), 4, 20);
  };
  const wxImage screen =
      ScreenWhen(wxRect(0, 500, kDefogWidth + 40, kDefogHeight + 40), path, [&](const wxImage& s) {
        return PixelAt(s, pane.x + 100, pane.y + 5) == RGB(0, 0, 0) &&
               PixelAt(s, pane.x + 100, pane.y + 60) != RGB(0, 0, 0) &&
               std::all_of(std::begin(buttons), std::end(buttons),
                           [&](const CButtonEx* b) { return button_shown(s, b); });
      });
  ASSERT_TRUE(screen.IsOk());
  // The filtered front picture fills its pane's width; the black band lies above it.
  EXPECT_EQ(PixelAt(screen, pane.x + 100, pane.y + 5), RGB(0, 0, 0));
  EXPECT_NE(PixelAt(screen, pane.x + 100, pane.y + 60), RGB(0, 0, 0));
  // The buttons lie above the background pieces.
  for (const CButtonEx* b : buttons) EXPECT_TRUE(button_shown(screen, b)) << b->GetId();
}

TEST(DefogBitmaps, CapturedPixelsAndShownImages) {
  // 3 x 2 pixels, rows padded to 16 bytes as a capture may deliver them.
  std::vector<std::uint8_t> pixels(16 * 2, 0xEE);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      std::uint8_t* p = pixels.data() + y * 16 + x * 4;
      p[0] = static_cast<std::uint8_t>(10 * x);       // blue
      p[1] = static_cast<std::uint8_t>(100 + y);      // green
      p[2] = static_cast<std::uint8_t>(200 + x + y);  // red
    }
  const DibBitmap dib = DibFromPixels(pixels.data(), 3, 2, 16);
  ASSERT_EQ(dib.bits_per_pixel, 32);
  EXPECT_EQ(dib.stride, 12);
  const wxImage img = ImageFromDib(dib);
  ASSERT_TRUE(img.IsOk());
  EXPECT_EQ(PixelAt(img, 2, 1), RGB(203, 101, 20));
  // The filter's 24-bit result converts the same way.
  const DibBitmap filtered = ImageToBitmap(DefogImage(BitmapToImage(dib), 2));
  ASSERT_EQ(filtered.bits_per_pixel, 24);
  const wxImage shown = ImageFromDib(filtered);
  ASSERT_TRUE(shown.IsOk());
  // Points at the second row. A 24-bit pixel takes 3 bytes in the order blue, green, red, so pixel
  // 1 starts with blue at row[3] and has red at row[5].
  const std::uint8_t* row = filtered.bits.data() + filtered.stride;
  EXPECT_EQ(PixelAt(shown, 1, 1), RGB(row[5], row[4], row[3]));
  // Missing or short pixels give nothing.
  EXPECT_TRUE(DibFromPixels(nullptr, 3, 2, 16).empty());
  EXPECT_TRUE(DibFromPixels(pixels.data(), 3, 2, 8).empty());
  DibBitmap truncated = dib;
  // Two rows of 12 bytes need 24, so with 10 the conversion has to refuse rather than read past
  // the end.
  truncated.bits.resize(10);
  EXPECT_FALSE(ImageFromDib(truncated).IsOk());
  DibBitmap odd = dib;
  odd.bits_per_pixel = 16;
  EXPECT_FALSE(ImageFromDib(odd).IsOk());
}

TEST_F(DefogWindow, ShippedSkinInEveryLanguage) {
  std::string error;
  auto library = ResourceLibrary::Open(KAVRIN_BUILT_LIBRARY, &error);
  ASSERT_TRUE(library) << error;
  std::unique_ptr<ResStorage> english;
  DefogDlg* shown = nullptr;
  for (int language : {1033, 1041, 1042, 1049}) {
    auto shipped = std::make_unique<ResStorage>(library.get(), language);
    shipped->LoadSkin();
    auto* d = new DefogDlg;
    ASSERT_TRUE(d->Create(frame));
    d->Move(20, 520);
    d->skin = shipped.get();
    d->strings = library.get();
    d->language = language;
    d->SetupDefogWindow();
    ASSERT_NE(d->save_button, nullptr) << language;
    for (CButtonEx* b : {d->save_button, d->print_button, d->close_button, d->panes[0].zoom_in,
                         d->panes[0].zoom_out, d->panes[0].fit, d->panes[1].zoom_in,
                         d->panes[1].zoom_out, d->panes[1].fit}) {
      EXPECT_TRUE(b->image(CButtonEx::IMG_NORMAL).IsOk()) << language << " " << b->GetId();
      ASSERT_NE(b->GetToolTip(), nullptr) << language << " " << b->GetId();
      EXPECT_FALSE(b->GetToolTip()->GetTip().empty()) << language << " " << b->GetId();
    }
    for (CStaticEx* piece : d->pieces)
      EXPECT_TRUE(piece->piece(CStaticEx::START).IsOk()) << language << " " << piece->GetId();
    for (int i = 0; i < 2; ++i) {
      EXPECT_FALSE(d->PaneRect(i).IsEmpty()) << language;
      EXPECT_GT(d->panes[i].level_slider->Geometry().track_length(), 0) << language;
    }
    if (language == 1033) {
      english = std::move(shipped);
      shown = d;
    } else {
      d->Destroy();
    }
  }
  ASSERT_NE(shown, nullptr);
  shown->SetPictures(HazyPicture(1280, 720), HazyPicture(1280, 720, 1));
  shown->ChangeLevel(0, 3);
  shown->RunFilter(0);
  shown->ChangeLevel(1, 8);
  shown->RunFilter(1);
  shown->ZoomIn(1);
  shown->ZoomIn(1);
  shown->panes[1].offset = wxPoint(-80, -30);
  shown->Move(20, 520);
  shown->Show();
  shown->Raise();
  // The window on screen, 20 pixels in from the crop's corner, against what it paints and
  // the pictures it was given. Grabbed again until it shows them (or the time is up).
  const wxSize size = shown->GetSize();
  const std::string path = TestTempDir("screenshots").string() + "/defog_window_shipped_skin.png";
  const wxImage front_shown = shown->ShownImage(0);
  const wxImage front_painted = [&] {
    const wxSize pane = shown->panes[0].window->GetClientSize();
    return RenderWith(pane.x, pane.y, RGB(9, 9, 9), [&](wxDC& dc) { shown->PaintPane(0, dc); });
  }();
  const wxImage rear_painted = [&] {
    const wxSize pane = shown->panes[1].window->GetClientSize();
    return RenderWith(pane.x, pane.y, RGB(9, 9, 9), [&](wxDC& dc) { shown->PaintPane(1, dc); });
  }();
  // Where a window lies in the crop, which starts at (0, 500) of the screen.
  auto in_crop = [](const wxWindow* w) { return w->GetScreenPosition() - wxPoint(0, 500); };
  const wxPoint front = in_crop(shown->panes[0].window);
  const wxPoint rear = in_crop(shown->panes[1].window);
  std::vector<std::string> wrong;
  auto check = [&](const wxImage& screen) {
    wrong.clear();
    auto expect = [&](bool ok, const std::string& what) {
      if (!ok) wrong.push_back(what);
    };
    auto near = [](COLORREF a, COLORREF b) {
      return std::abs(GetRValue(a) - GetRValue(b)) <= 6 &&
             std::abs(GetGValue(a) - GetGValue(b)) <= 6 &&
             std::abs(GetBValue(a) - GetBValue(b)) <= 6;
    };
    // The front picture, fitted: a black band above it, the filtered sky at its top.
    const DefogDlg::Pane& fitted = shown->panes[0];
    const int middle = front_painted.GetWidth() / 2;
    if (fitted.offset.y >= 2)
      expect(PixelAt(screen, front.x + middle, front.y + fitted.offset.y / 2) == RGB(0, 0, 0),
             "front band");
    expect(near(PixelAt(screen, front.x + middle, front.y + fitted.offset.y + 3),
                PixelAt(front_shown, 640, static_cast<int>(3 / fitted.zoom))),
           "front sky");
    // Both panes show what they paint, the zoomed rear one too.
    for (int y = 10; y < front_painted.GetHeight(); y += 40)
      for (int x = 10; x < front_painted.GetWidth(); x += 50) {
        expect(near(PixelAt(screen, front.x + x, front.y + y), PixelAt(front_painted, x, y)),
               "front pane at " + std::to_string(x) + "," + std::to_string(y));
        expect(near(PixelAt(screen, rear.x + x, rear.y + y), PixelAt(rear_painted, x, y)),
               "rear pane at " + std::to_string(x) + "," + std::to_string(y));
      }
    // The skin's buttons lie over the background pieces, each in its normal image.
    for (CButtonEx* b : {shown->save_button, shown->print_button, shown->close_button,
                         shown->panes[0].zoom_in, shown->panes[0].zoom_out, shown->panes[0].fit,
                         shown->panes[1].zoom_in, shown->panes[1].zoom_out, shown->panes[1].fit}) {
      // A pixel of the button's picture itself: magenta ones let the piece behind show.
      const wxImage normal = b->image(CButtonEx::IMG_NORMAL).ConvertToImage();
      wxPoint px(-1, -1);
      for (int y = normal.GetHeight() / 2; y < normal.GetHeight() && px.x < 0; ++y)
        for (int x = 0; x < normal.GetWidth() && px.x < 0; ++x)
          if (PixelAt(normal, x, y) != kMagenta) px = wxPoint(x, y);
      const wxPoint at = in_crop(b) + px;
      expect(px.x >= 0 && PixelAt(screen, at.x, at.y) == PixelAt(normal, px.x, px.y),
             "button " + std::to_string(b->GetId()));
    }
    return wrong.empty();
  };
  ScreenWhen(wxRect(0, 500, size.x + 40, size.y + 40), path, check);
  for (const std::string& w : wrong)
    ADD_FAILURE() << "the screen differs: " << w << " (" << path << ")";
  shown->Destroy();
}
