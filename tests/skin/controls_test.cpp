// The skinned controls in real wx windows under Xvfb.
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "skin/base_wnd.h"
#include "skin/button_ex.h"
#include "skin/rubber_band.h"
#include "skin/skin_messages.h"
#include "skin/slide_son.h"
#include "skin/slider_ctrl_ex.h"
#include "skin/static_ex.h"
#include "tests/support/test_tmp.h"
#include "wx_test_util.h"

using namespace kavrin;
using namespace kavrin::test;

namespace {

// Red follows x and blue moves by 3 per row, so a background copied from one pixel off shows up as
// a different colour. Point (40, 30) gives RGB(40, 100, 90).
COLORREF Gradient(int x, int y) { return RGB(x % 256, 100, (y * 3) % 256); }

// A parent that paints a gradient and answers background requests from it.
class GradientPanel : public wxPanel, public BackgroundOwner {
 public:
  explicit GradientPanel(wxWindow* parent)
      : wxPanel(parent, wxID_ANY, wxPoint(0, 0), wxSize(300, 200)) {
    picture_ = Drawn(300, 200, Gradient);
    // Command ids and scroll values are kept in arrival order, so tests can check both the number
    // of notifications and their sequence.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { commands.push_back(e.GetId()); });
    Bind(EVT_SKIN_HSCROLL, [this](wxCommandEvent& e) { scrolls.push_back(e.GetInt()); });
  }
  // The requested rectangle is in the child's coordinates, and adding the child's position finds
  // the same spot in the picture. A button at (40, 30) asking for its (0, 0) gets picture pixel
  // (40, 30).
  void PaintChildBackground(wxWindow* child, const BackgroundRequest& r) override {
    wxMemoryDC src;
    src.SelectObjectAsSource(picture_);
    const wxPoint at = child->GetPosition();
    r.dc->Blit(r.left, r.top, r.right - r.left, r.bottom - r.top, &src, at.x + r.left,
               at.y + r.top);
  }
  std::vector<int> commands;
  std::vector<int> scrolls;

 private:
  wxBitmap picture_;
};

// A 20 x 20 disc of one colour on magenta.
wxBitmap Disc(COLORREF c) {
  // The radius is 8 around (10, 10), so the centre has the given colour while corners such as (0,
  // 0) and (19, 19) are magenta.
  return Drawn(20, 20, [c](int x, int y) {
    return (x - 10) * (x - 10) + (y - 10) * (y - 10) <= 64 ? c : kMagenta;
  });
}

// None of these has green 100, the constant green of Gradient, so a state's image cannot be
// mistaken for the background.
const COLORREF kNormal = RGB(200, 40, 40), kHover = RGB(40, 200, 40), kPressed = RGB(40, 40, 200),
               kDisabled = RGB(90, 90, 90);

// Gives each test a fresh frame and panel. Controls are made with new and never deleted here,
// because wx destroys child windows together with their parent.
struct Fixture : ::testing::Test {
  void SetUp() override {
    // The base colour outlives a test, and tinted controls depend on it.
    SetBaseColour(std::nullopt);
    // Clear of the screen's top-left corner, where other GUI tests of a shared display look.
    frame = new wxFrame(nullptr, wxID_ANY, "skin test", wxPoint(1250, 650), wxSize(300, 200));
    panel = new GradientPanel(frame);
    frame->Show();
    // Showing a window under X is asynchronous, so the event loop has to run until the frame is
    // really on screen.
    PumpUntil([this] { return frame->IsShownOnScreen(); });
  }
  void TearDown() override {
    // wx delays the deletion of a top-level window until the event loop is idle. Pump gives it
    // that chance, so the old frame does not linger into the next test.
    frame->Destroy();
    Pump();
    // The clock is static and would otherwise stay replaced for later tests.
    CButtonEx::SetClock(nullptr);
  }
  // Calls Render directly instead of reading the screen, so the result does not depend on pending
  // paint events or on windows lying on top.
  wxImage RenderControl(CBaseWnd* w) {
    const wxSize sz = w->GetClientSize();
    return RenderWith(sz.x, sz.y, RGB(1, 2, 3), [&](wxDC& dc) { w->Render(dc); });
  }
  wxMouseEvent Mouse(wxWindow* w, wxEventType type, int x, int y) {
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(x, y));
    e.SetEventObject(w);
    e.SetId(w->GetId());
    return e;
  }
  // ProcessEvent runs the handlers before it returns, so a control's fields can be checked right
  // after. The position is in client coordinates and may lie outside the control, which is how a
  // drag or release beyond its edge is imitated.
  void Send(wxWindow* w, wxEventType type, int x, int y) {
    wxMouseEvent e = Mouse(w, type, x, y);
    w->GetEventHandler()->ProcessEvent(e);
  }
  // Extra flags are set before Create. The 1 x 1 rectangle is a placeholder, as the button takes
  // its size from the normal image.
  CButtonEx* MakeButton(std::uint32_t extra = 0, int id = 501) {
    auto* b = new CButtonEx;
    b->style_flags |= extra;
    b->Create(panel, id, wxRect(40, 30, 1, 1));
    b->SetBitmaps(Disc(kNormal), Disc(kHover), Disc(kPressed), Disc(kDisabled), Disc(kNormal));
    return b;
  }
  wxFrame* frame = nullptr;
  GradientPanel* panel = nullptr;
};

using ButtonTest = Fixture;
using StaticTest = Fixture;
using SliderTest = Fixture;
using BaseWndTest = Fixture;

}  // namespace

TEST_F(ButtonTest, EachStateDrawsItsImageOverTheParentsGradient) {
  CButtonEx* b = MakeButton();
  EXPECT_EQ(b->GetSize(), wxSize(20, 20));  // sized to the normal image
  // The steps build on each other and must stay in this order: the button is still hovered when it
  // becomes pressed, so the third row also shows that pressed wins over hover.
  struct {
    const char* name;
    std::function<void()> enter;
    COLORREF centre;
    int state;
  } states[] = {
      {"normal", [] {}, kNormal, CButtonEx::NORMAL},
      {"hover", [&] { b->OnHover(); }, kHover, CButtonEx::HOVER},
      {"pressed", [&] { b->pressed = 1; }, kPressed, CButtonEx::PRESSED},
      {"disabled",
       [&] {
         // Cleared so that the last row tests the disabled state without a press still in force.
         b->pressed = 0;
         b->Disable();
       },
       kDisabled, CButtonEx::DISABLED},
  };
  for (auto& s : states) {
    s.enter();
    wxImage img = RenderControl(b);
    EXPECT_EQ(PixelAt(img, 10, 10), s.centre) << s.name;
    EXPECT_EQ(b->state, s.state) << s.name;
    // The magenta corners show the parent's gradient at the button's place.
    EXPECT_EQ(PixelAt(img, 0, 0), Gradient(40, 30)) << s.name;
    // The far corner (19, 19) of a button at (40, 30) is parent point (59, 49). Checking two
    // corners catches a wrong offset as well as a wrong scale.
    EXPECT_EQ(PixelAt(img, 19, 19), Gradient(59, 49)) << s.name;
  }
}

TEST_F(ButtonTest, ClickSendsCommandOnlyWhenReleasedOverIt) {
  CButtonEx* b = MakeButton(BUTTON_TOGGLE);
  Send(b, wxEVT_LEFT_DOWN, 10, 10);
  EXPECT_EQ(b->pressed, 1);
  // The button is 20 x 20, so this release cancels the click: no command is sent, the toggle does
  // not flip and the press still ends.
  Send(b, wxEVT_LEFT_UP, 50, 50);  // released outside
  Pump();
  EXPECT_TRUE(panel->commands.empty());
  EXPECT_FALSE(b->toggled);
  EXPECT_EQ(b->pressed, 0);

  Send(b, wxEVT_LEFT_DOWN, 10, 10);
  Send(b, wxEVT_LEFT_UP, 12, 9);
  Pump();
  EXPECT_EQ(panel->commands, std::vector<int>{501});
  EXPECT_TRUE(b->toggled);
  // The button is no longer pressed here; the toggle alone keeps the pressed image.
  EXPECT_EQ(PixelAt(RenderControl(b), 10, 10), kPressed);  // latched
  Send(b, wxEVT_LEFT_DOWN, 10, 10);
  Send(b, wxEVT_LEFT_UP, 10, 10);
  Pump();
  EXPECT_FALSE(b->toggled);
  // Switching the toggle off sends a command just as switching it on does.
  EXPECT_EQ(panel->commands.size(), 2u);
}

TEST_F(ButtonTest, AutoRepeatHeldFor1700MsSendsThreeRepeatsAndTheRelease) {
  using namespace std::chrono_literals;
  // Static, so that the lambda below can read it without a capture. Advancing it by hand makes the
  // timing exact and the test free of real waiting.
  static AutoRepeat::Clock::time_point now = AutoRepeat::Clock::time_point{} + 100s;
  CButtonEx::SetClock([] { return now; });
  CButtonEx* b = MakeButton(BUTTON_AUTO_REPEAT);
  Send(b, wxEVT_LEFT_DOWN, 10, 10);
  EXPECT_TRUE(b->repeating());
  // The wake-ups fall at 300, 600, 1100, 1600 and 1700 ms, and three of the five must send a
  // command. The event loop does not run inside the loop, so the real timer cannot add calls.
  for (auto step : {300ms, 300ms, 500ms, 500ms, 100ms}) {  // wake-ups at 300 .. 1700 ms
    now += step;
    b->OnRepeatTimer();
  }
  EXPECT_EQ(panel->commands.size(), 3u);
  Send(b, wxEVT_LEFT_UP, 10, 10);
  Pump();
  // The release over the button adds its own command to the three repeats.
  EXPECT_EQ(panel->commands.size(), 4u);
  EXPECT_FALSE(b->repeating());
  // A late wake-up after the release must send nothing, however much time has passed.
  now += 2s;
  b->OnRepeatTimer();
  EXPECT_EQ(panel->commands.size(), 4u);
}

TEST_F(ButtonTest, TintAndLuminanceFlagsRecolourOwnCopies) {
  SetBaseColour(RGB(0, 255, 0));  // hue 80
  const wxBitmap red = Disc(RGB(255, 0, 0));
  auto* b = new CButtonEx;
  b->style_flags |= BUTTON_TINT | BUTTON_LUMINANCE;
  b->Create(panel, 502, wxRect(0, 0, 1, 1));
  // One bitmap serves for all four states. As wxBitmap shares its data between copies, recolouring
  // without a separate copy would change the other states and the caller's image too.
  b->SetBitmaps(red, red, red, red, wxNullBitmap);
  EXPECT_EQ(PixelAt(b->image(CButtonEx::IMG_NORMAL), 10, 10), RGB(0, 255, 0));
  EXPECT_EQ(PixelAt(b->image(CButtonEx::IMG_NORMAL), 0, 0), kMagenta);
  const int l = SystemRgbToHls(PixelAt(b->image(CButtonEx::IMG_NORMAL), 10, 10)).luminance;
  // Pure green has luminance 120, so the hover image should be near 140 and the pressed one near
  // 100. The margin of 1 covers rounding.
  EXPECT_NEAR(SystemRgbToHls(PixelAt(b->image(CButtonEx::IMG_HOVER), 10, 10)).luminance, l + 20, 1);
  EXPECT_NEAR(SystemRgbToHls(PixelAt(b->image(CButtonEx::IMG_PRESSED), 10, 10)).luminance, l - 20,
              1);
  EXPECT_EQ(PixelAt(red, 10, 10), RGB(255, 0, 0));  // the given image is untouched
}

TEST_F(ButtonTest, MaskRegionLimitsWhereItCanBePressed) {
  auto* b = new CButtonEx;
  b->style_flags |= BUTTON_MASK_REGION;
  b->Create(panel, 503, wxRect(0, 0, 1, 1));
  const wxBitmap right_half = Drawn(20, 20, [](int x, int) { return x < 10 ? kMagenta : kNormal; });
  b->SetBitmaps(Disc(kNormal), wxNullBitmap, wxNullBitmap, wxNullBitmap, right_half);
  // This point is inside the visible disc, 7 pixels from its centre, but in the magenta half of
  // the mask. So it is the mask that refuses the press, not the image.
  Send(b, wxEVT_LEFT_DOWN, 3, 10);
  EXPECT_EQ(b->pressed, 0);
  Send(b, wxEVT_LEFT_DOWN, 15, 10);
  EXPECT_EQ(b->pressed, 1);
  Send(b, wxEVT_LEFT_UP, 15, 10);
}

TEST_F(StaticTest, ThreePieceSkinStretchesTheMiddle) {
  auto* s = new CStaticEx;
  s->style_flags |= STATIC_THREE_PIECE | STATIC_NO_TINT;
  s->Create(panel, 601, wxRect(10, 10, 30, 8));
  s->SetBitmaps(Solid(5, 8, RGB(250, 0, 0)), Solid(2, 8, RGB(0, 250, 0)),
                Solid(5, 8, RGB(0, 0, 250)));
  wxImage img = RenderControl(s);
  // In a width of 30 the end pieces keep their 5 pixels, columns 0 to 4 and 25 to 29, and the
  // 2-pixel middle is stretched over columns 5 to 24. The sampled columns lie at and near these
  // borders.
  for (int x : {0, 4}) EXPECT_EQ(PixelAt(img, x, 3), RGB(250, 0, 0)) << x;
  for (int x : {5, 12, 24}) EXPECT_EQ(PixelAt(img, x, 3), RGB(0, 250, 0)) << x;
  for (int x : {25, 29}) EXPECT_EQ(PixelAt(img, x, 3), RGB(0, 0, 250)) << x;
}

TEST_F(StaticTest, PiecesAreTintedUnlessToldNot) {
  auto* s = new CStaticEx;
  s->Create(panel, 602, wxRect(0, 0, 10, 10));
  s->SetBitmaps(Solid(10, 10, RGB(255, 0, 0)), wxNullBitmap, wxNullBitmap);
  // The lowest byte of the packed value is the hue. Luminance and saturation are not compared,
  // since the tint is meant to replace the hue.
  const int hue = static_cast<int>(RgbToHls(GetBaseColour()) & 0xFF);
  EXPECT_EQ(static_cast<int>(RgbToHls(PixelAt(s->piece(0), 5, 5)) & 0xFF), hue);
  EXPECT_EQ(PixelAt(RenderControl(s), 5, 5), PixelAt(s->piece(0), 5, 5));
}

TEST_F(StaticTest, VerticalTileAndText) {
  auto* s = new CStaticEx;
  s->style_flags |= STATIC_TILE_VERTICAL | STATIC_NO_TINT | STATIC_TEXT;
  s->Create(panel, 603, wxRect(0, 0, 120, 30));
  // The tile is 3 rows high with a black first row, so row 27, the start of the tenth copy, must
  // be black again. An image stretched to 30 rows would be lighter there.
  s->SetBitmaps(Drawn(120, 3, [](int, int y) { return y == 0 ? RGB(0, 0, 0) : RGB(30, 30, 30); }),
                wxNullBitmap, wxNullBitmap);
  s->text_colour = RGB(255, 255, 255);
  s->font_size = 120;
  s->SetLabel("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM");
  wxImage img = RenderControl(s);
  EXPECT_EQ(PixelAt(img, 2, 0), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(img, 2, 27), RGB(0, 0, 0));
  // White does not occur in the tile, so white pixels can come from the text alone. A low
  // threshold keeps the check independent of the exact font.
  int white = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x) white += PixelAt(img, x, y) == RGB(255, 255, 255);
  EXPECT_GT(white, 20);
}

TEST_F(StaticTest, HandleHitCodesAndMovingTheTarget) {
  auto* s = new CStaticEx;
  s->style_flags |= STATIC_HANDLE;
  s->edge_mask = EDGE_LEFT | EDGE_BOTTOM;
  s->Create(panel, 604, wxRect(100, 100, 100, 40));
  // In a 100 x 40 control this point is 2 pixels from the left edge and 3 from the bottom one.
  // Both edges are in the mask, so they combine into a corner; the centre is near no edge and
  // means a move.
  EXPECT_EQ(s->HitTest(wxPoint(2, 37)), HIT_BOTTOM_LEFT);
  EXPECT_EQ(s->HitTest(wxPoint(50, 20)), HIT_MOVE);

  auto* target =
      new wxFrame(frame, wxID_ANY, "target", wxPoint(1100, 780), wxSize(80, 60), wxBORDER_NONE);
  target->Show();
  Pump();
  s->target_window = target;
  // Read after the window has been shown and events handled, so the comparison below starts from
  // where it really is.
  const wxPoint start = target->GetScreenPosition();
  // The real pointer is moved along with the made-up events, so that the screen position and the
  // event position agree.
  s->WarpPointer(50, 20);
  Pump();
  Send(s, wxEVT_LEFT_DOWN, 50, 20);
  EXPECT_EQ(s->hit_code, HIT_MOVE);
  EXPECT_EQ(CStaticEx::drag_edge(), HIT_MOVE);
  s->WarpPointer(80, 35);
  Pump();
  Send(s, wxEVT_MOTION, 80, 35);
  // The pointer went from (50, 20) to (80, 35), and the target must move by that same difference
  // of (30, 15).
  EXPECT_EQ(target->GetScreenPosition(), start + wxPoint(30, 15));
  Send(s, wxEVT_LEFT_UP, 80, 35);
  EXPECT_FALSE(s->HasCapture());
}

TEST_F(StaticTest, EdgeDragIsForwardedToTheNotifyWindow) {
  auto* s = new CStaticEx;
  s->style_flags |= STATIC_HANDLE;
  s->edge_mask = EDGE_RIGHT;
  s->Create(panel, 605, wxRect(0, 0, 50, 20));
  // No target_window is set here, so the handle moves nothing itself; the drag is reported as
  // events, which the panel records.
  std::vector<std::pair<wxEventType, int>> seen;
  for (auto type : {EVT_SKIN_HANDLE_DOWN, EVT_SKIN_HANDLE_MOVE, EVT_SKIN_HANDLE_UP})
    panel->Bind(type, [&seen](SkinHandleEvent& e) {
      seen.push_back({e.GetEventType(), e.hit_code});
    });
  // Point 48 of 50 is close enough to the right edge to count as HIT_RIGHT. The move and the
  // release at 60 lie outside the control and must still be reported.
  Send(s, wxEVT_LEFT_DOWN, 48, 10);
  Send(s, wxEVT_MOTION, 60, 10);
  Send(s, wxEVT_LEFT_UP, 60, 10);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].first, EVT_SKIN_HANDLE_DOWN);
  EXPECT_EQ(seen[0].second, HIT_RIGHT);
  EXPECT_EQ(seen[1].first, EVT_SKIN_HANDLE_MOVE);
  EXPECT_EQ(seen[2].first, EVT_SKIN_HANDLE_UP);
  // The edge is static and keeps its value after the release, so it can still be read once the
  // drag is over.
  EXPECT_EQ(CStaticEx::drag_edge(), HIT_RIGHT);
}

TEST_F(SliderTest, ThumbGeometryDrawingAndScrollNotifications) {
  auto* s = new CSliderCtrlEx;
  s->Create(panel, 701, wxRect(20, 100, 200, 15));
  const COLORREF fill = RGB(0, 180, 255), thumb = RGB(255, 255, 255);
  // The thumb's first column is magenta, which lets the test see what is drawn beneath it.
  s->SetBitmaps({Drawn(11, 11, [&](int x, int) { return x == 0 ? kMagenta : thumb; }), wxNullBitmap,
                 wxNullBitmap, wxNullBitmap, Solid(4, 5, fill)});
  s->SetMargins(4, 4);
  s->SetRange(0, 128);
  s->SetPos(64);
  const wxRect t = s->ThumbRect();
  // The margin of 4 plus half of the 11-pixel thumb gives 9 on the left and 200 - 4 - 5 = 191 on
  // the right. Position 64 of 128 is halfway, at 100.
  EXPECT_EQ(t.x + t.width / 2, 100);  // middle of the usable track 9 .. 191
  wxImage img = RenderControl(s);
  EXPECT_EQ(PixelAt(img, 50, 7), fill);
  EXPECT_EQ(PixelAt(img, 150, 7), Gradient(170, 107));  // unfilled part shows the parent
  EXPECT_EQ(PixelAt(img, 100, 7), thumb);
  // The thumb starts at 95, left of its centre, where the track is already filled.
  EXPECT_EQ(PixelAt(img, t.x, 7), fill);  // the thumb's magenta column is transparent

  // Pressing the thumb at its centre neither moves it nor sends a notification; the list below
  // begins with the first motion.
  Send(s, wxEVT_LEFT_DOWN, 100, 7);
  EXPECT_EQ(s->GetPos(), 64);
  Send(s, wxEVT_MOTION, 191, 7);
  // Far beyond the track the position is held at 128, and the motion is still reported although
  // the value has not changed.
  Send(s, wxEVT_MOTION, 400, 7);
  Send(s, wxEVT_LEFT_UP, 9, 7);
  EXPECT_EQ(s->GetPos(), 0);
  // A notification holds the position in the upper 16 bits and the scroll code in the lower ones.
  // The release takes its position from its own point: 9 is the left end, so 0.
  EXPECT_EQ(panel->scrolls,
            (std::vector<int>{(128 << 16) | SB_THUMBTRACK, (128 << 16) | SB_THUMBTRACK,
                              (0 << 16) | SB_ENDSCROLL}));
  Send(s, wxEVT_LEFT_UP, 50, 7);  // not pressed: nothing
  EXPECT_EQ(panel->scrolls.size(), 3u);
}

TEST_F(BaseWndTest, CacheIsRebuiltOncePerSizeChange) {
  auto* w = new CBaseWnd;
  w->style_flags = BASE_CACHE_BACKGROUND;
  w->Create(panel, 801, wxRect(0, 0, 40, 30));
  int paints = 0;
  w->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
    ++paints;
    // Passes the event on to the control's own paint handling; without it this counter would
    // swallow the paint and no cache would be built.
    e.Skip();
  });
  for (int i = 0; i < 3; ++i) {
    const int before = paints;
    w->Refresh();
    // Each round waits for its paint, because several Refresh calls in a row can be merged into
    // one.
    ASSERT_TRUE(PumpUntil([&] { return paints > before; }));
  }
  EXPECT_EQ(w->cache_rebuilds, 1);
  EXPECT_EQ(w->cache.GetSize(), wxSize(40, 30));
  w->SetSize(50, 30);
  for (int i = 0; i < 2; ++i) {
    const int before = paints;
    w->Refresh();
    ASSERT_TRUE(PumpUntil([&] { return paints > before; }));
  }
  // The new size costs one rebuild, on top of the first, although it is painted twice.
  EXPECT_EQ(w->cache_rebuilds, 2);
}

TEST_F(BaseWndTest, BackgroundComesFromAnOwnerThatIsItselfSkinnedOrAnswersTheMessage) {
  // A skinned owner without a cache renders itself for the child.
  auto* owner = new CStaticEx;
  owner->style_flags |= STATIC_NO_TINT;
  owner->Create(panel, 802, wxRect(0, 0, 100, 100));
  owner->SetBitmaps(Drawn(100, 100, Gradient), wxNullBitmap, wxNullBitmap);
  auto* child = new CButtonEx;
  child->Create(owner, 803, wxRect(30, 40, 1, 1));
  child->SetBitmaps(Disc(kNormal), wxNullBitmap, wxNullBitmap, wxNullBitmap, wxNullBitmap);
  EXPECT_EQ(PixelAt(RenderControl(child), 0, 0), Gradient(30, 40));

  // A plain window answers 2026 through its event table.
  auto* plain = new wxPanel(panel, wxID_ANY, wxPoint(150, 0), wxSize(100, 100));
  wxWindow* requester = nullptr;
  plain->Bind(EVT_WINDOW_MESSAGE, [&](WindowMessageEvent& e) {
    ASSERT_EQ(e.message(), WM_BACKGROUND_REQUEST);
    // The first parameter carries the handle of the control that asks, and the second a pointer to
    // the request with the DC to draw on.
    requester = WindowFromHandle(static_cast<WindowHandle>(e.wparam()));
    auto* r = reinterpret_cast<const BackgroundRequest*>(e.lparam());
    r->dc->SetBrush(wxBrush(wxColour(7, 8, 9)));
    // With a pen the rectangle would get an outline, which would cover the very corner pixel
    // checked below.
    r->dc->SetPen(*wxTRANSPARENT_PEN);
    r->dc->DrawRectangle(r->left, r->top, r->right - r->left, r->bottom - r->top);
    e.SetResult(1);
  });
  auto* child2 = new CButtonEx;
  child2->Create(plain, 804, wxRect(5, 5, 1, 1));
  child2->SetBitmaps(Disc(kNormal), wxNullBitmap, wxNullBitmap, wxNullBitmap, wxNullBitmap);
  EXPECT_EQ(PixelAt(RenderControl(child2), 0, 0), RGB(7, 8, 9));
  EXPECT_EQ(requester, child2);
  // The handler writes to this test's locals: a repaint after the test must not reach it.
  plain->Destroy();
}

TEST_F(BaseWndTest, EnterAndEscapeAreSwallowedAndTheHookSeesMessages) {
  auto* w = new CButtonEx;
  w->Create(panel, 805, wxRect(0, 0, 20, 20));
  int parent_keys = 0;
  panel->Bind(wxEVT_CHAR_HOOK, [&](wxKeyEvent&) { ++parent_keys; });
  // Return, Escape and the keypad Enter must stop at the control. Only 'A' travels on to the
  // panel, hence the count of 1.
  for (int key : {int(WXK_RETURN), int(WXK_ESCAPE), int(WXK_NUMPAD_ENTER), int('A')}) {
    wxKeyEvent k(wxEVT_CHAR_HOOK);
    k.m_keyCode = key;
    k.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(k);
  }
  EXPECT_EQ(parent_keys, 1);

  auto* hook = new wxPanel(panel, wxID_ANY);
  std::vector<wxEventType> hooked;
  hook->Bind(EVT_WINDOW_MESSAGE, [&](WindowMessageEvent& e) {
    // The hooked event arrives as a pointer in lparam, so its type is copied at once and the
    // pointer is not kept.
    if (e.message() == WM_MESSAGE_HOOK)
      hooked.push_back(reinterpret_cast<wxEvent*>(e.lparam())->GetEventType());
  });
  w->message_hook = hook;
  Send(w, wxEVT_MOTION, 3, 3);
  EXPECT_EQ(hooked, std::vector<wxEventType>{wxEVT_MOTION});
}

TEST_F(BaseWndTest, DroppedFoldersAndFilesReachTheMainViewInDropOrder) {
  namespace fs = std::filesystem;
  const fs::path dir = TestTempDir("skin_drop_test");
  fs::create_directories(dir / "folder");
  // The stream is a temporary, so the file is written and closed by the end of the statement.
  std::ofstream(dir / "a.avi") << "x";
  std::ofstream(dir / "b.avi") << "y";
  auto* view = new wxPanel(panel, wxID_ANY);
  std::vector<std::pair<std::uint32_t, std::string>> got;
  view->Bind(EVT_WINDOW_MESSAGE, [&](WindowMessageEvent& e) {
    got.push_back({e.message(), reinterpret_cast<const char*>(e.lparam())});
  });
  CBaseWnd::SetMainView(view);
  // The folder stands between two files to show that the order is kept and not grouped by kind.
  // The path that does not exist yields no message.
  CBaseWnd::HandleDrop({(dir / "a.avi").string(), (dir / "folder").string(),
                        (dir / "missing").string(), (dir / "b.avi").string()});
  EXPECT_EQ(got, (std::vector<std::pair<std::uint32_t, std::string>>{
                     {WM_ADD_FILE_PATH, (dir / "a.avi").string()},
                     {WM_OPEN_FOLDER_PATH, (dir / "folder").string()},
                     {WM_ADD_FILE_PATH, (dir / "b.avi").string()}}));
  std::vector<std::string> wrapped;
  CBaseWnd::SetDropHandler([&](const std::vector<std::string>& p) { wrapped = p; });
  // With a handler set, the list is handed over unchanged: even "x", which is no existing path
  // here, arrives.
  CBaseWnd::HandleDrop({"x"});
  EXPECT_EQ(wrapped, std::vector<std::string>{"x"});
  // Handler and main view are static, and their lambdas write to this test's locals, so both are
  // cleared before it ends.
  CBaseWnd::SetDropHandler(nullptr);
  CBaseWnd::SetMainView(nullptr);
}

TEST_F(BaseWndTest, InstanceListZOrderAndLoadFailureLine) {
  // Counts are compared with this starting value, so instances that already exist do not matter.
  const std::size_t before = CBaseWnd::Instances().size();
  auto* a = new CBaseWnd;
  a->Create(panel, 806, wxRect(0, 0, 5, 5));
  auto* b = new CBaseWnd;
  b->Create(panel, 807, wxRect(0, 0, 5, 5));
  EXPECT_EQ(CBaseWnd::Instances().size(), before + 2);
  auto* c = new CBaseWnd;
  c->Create(panel, 808, wxRect(0, 0, 5, 5));
  auto* d = new CBaseWnd;
  d->Create(panel, 809, wxRect(0, 0, 5, 5));
  Pump();
  // The panel's children as GDK stacks them, topmost first.
  auto stacking = [&] {
    std::vector<wxWindow*> order;
    // GDK returns a new list that the caller must free, but the windows in it are not the
    // caller's. Children other than the four are left out of the result.
    GList* children = gdk_window_get_children(panel->GTKGetDrawingWindow());
    for (GList* l = children; l; l = l->next)
      for (wxWindow* w : {static_cast<wxWindow*>(a), static_cast<wxWindow*>(b),
                          static_cast<wxWindow*>(c), static_cast<wxWindow*>(d)})
        if (w->GTKGetDrawingWindow() == l->data) order.push_back(w);
    g_list_free(children);
    return order;
  };
  ASSERT_EQ(stacking().size(), 4u);
  // Each window directly under the one before it in the list.
  auto stacked_as_listed = [&](const std::vector<wxWindow*>& list) {
    const std::vector<wxWindow*> order = stacking();
    const auto first = std::find(order.begin(), order.end(), list[0]);
    // The length is checked first so that std::equal cannot run past the end. If the first window
    // is missing, the remaining length is 0 and the check fails.
    return order.end() - first >= static_cast<long>(list.size()) &&
           std::equal(list.begin(), list.end(), first);
  };
  wxWindow* one[] = {a};
  const std::vector<wxWindow*> untouched = stacking();
  EXPECT_EQ(CBaseWnd::SetZOrder(one, 1), 1);
  EXPECT_EQ(stacking(), untouched);
  wxWindow* three[] = {c, a, d};
  EXPECT_EQ(CBaseWnd::SetZOrder(three, 3), 1);
  Pump();
  EXPECT_TRUE(stacked_as_listed({c, a, d}));
  // The exact reverse of the order just set, so at least one of the two calls must really move
  // windows.
  wxWindow* reversed[] = {d, a, c};
  EXPECT_EQ(CBaseWnd::SetZOrder(reversed, 3), 1);
  Pump();
  EXPECT_TRUE(stacked_as_listed({d, a, c}));
  // A failure leaves the stacking as it was.
  const std::vector<wxWindow*> before_failures = stacking();
  wxWindow* broken[] = {b, nullptr};
  EXPECT_EQ(CBaseWnd::SetZOrder(broken, 2), 0);
  // The frame is not a sibling of the other two. They come first in the list, yet neither may have
  // been moved when the call fails.
  wxWindow* strangers[] = {b, a, frame};
  EXPECT_EQ(CBaseWnd::SetZOrder(strangers, 3), 0);
  Pump();
  EXPECT_EQ(stacking(), before_failures);
  c->Destroy();
  d->Destroy();

  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(a->LoadBitmapResource(777).IsOk());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("$$@@./BaseWnd(345)$$@@4096$$@@Fail LoadImage:777"), std::string::npos) << err;
  b->Destroy();
  Pump();
  // Of the four windows created here, c, d and b are destroyed, which leaves a.
  EXPECT_EQ(CBaseWnd::Instances().size(), before + 1);
}

TEST_F(Fixture, SlideSonDocksSnapsFollowsAndReportsClosing) {
  frame->SetSize(700, 150, 800, 400);
  Pump();
  std::vector<std::pair<std::uint32_t, WPARAM_>> owner_got;
  frame->Bind(EVT_WINDOW_MESSAGE, [&](WindowMessageEvent& e) {
    owner_got.push_back({e.message(), e.wparam()});
  });
  auto* son = new CSlideSon;
  ASSERT_TRUE(son->Create(161, panel, wxSize(300, 200)));
  // The panel is passed as parent, but the owner is the top-level frame that holds it.
  EXPECT_EQ(son->owner, frame);
  son->mode = kDockMode;
  son->alignment = ALIGN_RIGHT;
  son->PlaceAt(wxRect(0, 0, 300, 200));
  EXPECT_FALSE(son->IsShown());
  // The frame spans x 700 to 1500 and y 150 to 550. Right-aligned, the window starts at 1500 - 300
  // = 1200; while hidden it waits at 550 - 200 = 350, inside the frame, and SlideIn brings it down
  // to 550.
  EXPECT_EQ(son->GetRect(), wxRect(1200, 350, 300, 200));
  son->SlideIn();
  Pump();
  EXPECT_TRUE(son->IsShown());
  EXPECT_EQ(son->GetPosition(), wxPoint(1200, 550));

  // Dragged to 8 pixels from the owner's left edge, touching its bottom: snaps exactly.
  son->BeginDrag();
  // 8 pixels off the left edge and 2 below the bottom one: both coordinates are pulled in.
  son->Move(708, 552);
  EXPECT_EQ(son->GetPosition(), wxPoint(700, 550));
  EXPECT_EQ(son->docked, 1);
  son->EndDrag();
  // The offset is the distance between the right edges: 700 + 300 = 1000 for the window and 1500
  // for the frame, so -500.
  EXPECT_EQ(son->offset, 1000 - 1500);

  frame->Move(750, 130);
  Pump();
  son->FollowOwner();
  // The frame's right edge is now 1550 and its bottom 530. With the offset of -500 the window's
  // right edge is 1050, and its left edge 750.
  EXPECT_EQ(son->GetPosition(), wxPoint(750, 530));

  son->BeginDrag();
  son->Move(1000, 700);  // far away: undocked
  son->EndDrag();
  EXPECT_EQ(son->docked, 0);
  // Following must leave an undocked window where the user dropped it.
  son->FollowOwner();
  EXPECT_EQ(son->GetPosition(), wxPoint(1000, 700));

  son->OnOK();
  EXPECT_FALSE(son->IsShown());
  Pump();
  // The whole list is compared, so docking, dragging and following must not have sent the owner
  // any message of this kind.
  EXPECT_EQ(owner_got, (std::vector<std::pair<std::uint32_t, WPARAM_>>{{WM_SLIDESON_CLOSED, 1}}));
}

TEST_F(Fixture, RubberBandOutlinesTheRectangleWithFourEdges) {
  CRubberBand band;
  EXPECT_FALSE(band.IsShown());
  band.ShowAt(wxRect(900, 500, 300, 150));
  Pump();
  EXPECT_TRUE(band.IsShown());
  const auto edges = CRubberBand::EdgeRects(wxRect(900, 500, 300, 150));
  EXPECT_EQ(edges[0], wxRect(900, 500, 300, 1));
  // The strips are one pixel thick and lie inside the rectangle: the last row is 500 + 150 - 1 =
  // 649 and the last column 900 + 300 - 1 = 1199.
  EXPECT_EQ(edges[1], wxRect(900, 649, 300, 1));
  EXPECT_EQ(edges[2], wxRect(900, 500, 1, 150));
  EXPECT_EQ(edges[3], wxRect(1199, 500, 1, 150));
  // A second ShowAt without Hide moves the band, and rect() gives the new place at once.
  band.ShowAt(wxRect(1000, 700, 20, 20));
  EXPECT_EQ(band.rect(), wxRect(1000, 700, 20, 20));
  band.Hide();
  EXPECT_FALSE(band.IsShown());
}
