// The line graph and the sensor window as real wx windows under Xvfb: drawing, the seek
// click, the skin set-up from a small skin of the test's own, plotting, keys, drops, and a
// screenshot of the window with generated curves.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/mstream.h>
#include <wx/tooltip.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/message_wx.h"
#include "skin/button_ex.h"
#include "skin/res_storage.h"
#include "skin/resource_library.h"
#include "skin/skin_description.h"
#include "skin/static_ex.h"
#include "tests/support/test_tmp.h"
#include "tests/support/zip_writer.h"
#include "views/push_graph.h"
#include "views/sensor_dlg.h"
#include "views/sensor_rules.h"
#include "wx_test_util.h"

// Last: the X11 headers define macros such as None.
#include <gdk/gdkx.h>

namespace kavrin {
namespace {

namespace fs = std::filesystem;
using test::PixelAt;
using test::Pump;
using test::PumpUntil;

std::string TempDir() { return test::TestTempDir("sensor-window").string(); }

// Stands in for the main view: records the numbered messages it gets.
struct FakeView {
  // Registers the frame as the one main view shared by the windows under test. The handler
  // captures this, so a FakeView must stay where it was built and must not be copied. Setting the
  // result to 1 answers the sender.
  FakeView() {
    frame = new wxFrame(nullptr, wxID_ANY, "main view", wxPoint(40, 40), wxSize(800, 200));
    frame->Bind(EVT_WINDOW_MESSAGE, [this](WindowMessageEvent& e) {
      messages.push_back({e.message(), e.lparam()});
      e.SetResult(1);
    });
    CBaseWnd::SetMainView(frame);
  }
  // The registration goes first, so that nothing can be sent to a frame on its way out. Destroy()
  // on a top-level window only queues the deletion, and pumping the event loop carries it out.
  ~FakeView() {
    CBaseWnd::SetMainView(nullptr);
    frame->Destroy();
    Pump(2);
  }
  int Count(std::uint32_t message) const {
    int n = 0;
    // The comparison yields 0 or 1, which is added directly.
    for (const auto& m : messages) n += m.first == message;
    return n;
  }
  wxFrame* frame;
  std::vector<std::pair<std::uint32_t, LPARAM_>> messages;
};

// Both corners are inclusive and clipped to the image, so a test may name an area that reaches
// past the edge. The colour has to match exactly, which suits lines drawn without smoothing but
// not text.
bool HasColourNear(const wxImage& img, int x0, int y0, int x1, int y1, COLORREF c) {
  for (int y = std::max(0, y0); y <= std::min(img.GetHeight() - 1, y1); ++y)
    for (int x = std::max(0, x0); x <= std::min(img.GetWidth() - 1, x1); ++x)
      if (PixelAt(img, x, y) == c) return true;
  return false;
}

// Text is smoothed: a pixel that is clearly of one primary colour.
bool HasTextColour(const wxImage& img, int x0, int y0, int x1, int y1, int channel) {
  for (int y = std::max(0, y0); y <= std::min(img.GetHeight() - 1, y1); ++y)
    for (int x = std::max(0, x0); x <= std::min(img.GetWidth() - 1, x1); ++x) {
      const int c[3] = {img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)};
      // Channel 0 is red, 1 green and 2 blue; the modulo picks the other two, for blue (3 % 3 = 0
      // and 4 % 3 = 1) red and green. The grey cursor at 125 stays below the 150 limit, so it
      // can't pass for text.
      if (c[channel] > 150 && c[(channel + 1) % 3] < 70 && c[(channel + 2) % 3] < 70) return true;
    }
  return false;
}

// ---- The graph control on its own ----

class GraphTest : public ::testing::Test {
 protected:
  // With a range of 0 to 4000000 on a plot 100 pixels high, one pixel stands for 40000. 4000000
  // therefore lies at y = 10, 2000000 at y = 60 and 0 at y = 110, and one column is half a percent
  // of the width.
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "graph test", wxPoint(60, 60), wxSize(300, 160));
    graph = new C2DPushGraph;
    ASSERT_TRUE(graph->Create(frame, 1014, wxRect(0, 0, 220, 120)));
    graph->plot_rect = Rect{10, 10, 210, 110};  // 200 × 100
    graph->maximum = 4000000;
    graph->minimum = 0;
  }
  void TearDown() override {
    frame->Destroy();
    Pump(2);
  }
  wxImage Rendered() {
    // The colour passed in differs from the black that the tests expect of the graph's own
    // background, so the two can be told apart.
    return test::RenderWith(220, 120, RGB(9, 9, 9), [this](wxDC& dc) { graph->Render(dc); });
  }
  wxFrame* frame = nullptr;
  C2DPushGraph* graph = nullptr;
};

TEST_F(GraphTest, ExtremeValuesLandOnThePlotEdgesAndShortLinesAreFilledUp) {
  graph->AddLine(0, RGB(0, 255, 0));
  graph->AddLine(1, RGB(255, 0, 0));
  graph->AddLine(2, RGB(0, 0, 255));
  graph->FindLine(0)->values = {4000000, 4000000, 4000000, 4000000, 4000000};
  graph->FindLine(1)->values = {2000000, 2000000};
  const wxImage img = Rendered();
  // Black background everywhere the lines are not.
  EXPECT_EQ(PixelAt(img, 100, 40), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(img, 215, 115), RGB(0, 0, 0));
  // The maximum along the plot's top, the minimum along its bottom (2-pixel pens).
  for (int x : {20, 110, 200}) {
    // The probe spans one pixel above and below the computed height, because a 2-pixel pen may put
    // its rows on either side of it.
    EXPECT_TRUE(HasColourNear(img, x, 9, x, 11, RGB(0, 255, 0))) << x;
    EXPECT_TRUE(HasColourNear(img, x, 109, x, 111, RGB(0, 0, 255))) << x;
    EXPECT_TRUE(HasColourNear(img, x, 59, x, 61, RGB(255, 0, 0))) << x;
  }
  // Green must not turn up below the top edge, which it would if the line sloped down at some
  // point. The right limit of 209 keeps the probe within the plot.
  EXPECT_FALSE(HasColourNear(img, 11, 13, 209, 55, RGB(0, 255, 0)));
  // After the paint every line is as long as the longest, with its last value repeated;
  // the empty one holds the minimum.
  EXPECT_EQ(graph->FindLine(1)->values, (std::vector<std::int32_t>(5, 2000000)));
  // The round brackets matter: they build five copies of the value, where braces would build a
  // vector of two elements.
  EXPECT_EQ(graph->FindLine(2)->values, (std::vector<std::int32_t>(5, 0)));
}

// The cursor column is the plot's left edge plus its width times the percentage: 10 + 200 * 50 /
// 100 = 110. At 100 percent that gives 210, the right edge itself. The test sets numbers only, so
// the caption texts it reads have to come from the render, with two decimals.
TEST_F(GraphTest, CursorAndCaptions) {
  graph->SetCaptionRects(Rect{0, 0, 60, 18}, Rect{70, 0, 130, 18}, Rect{140, 0, 200, 18});
  graph->cursor_values = {0.5f, -1.25f, 2.0f};
  const COLORREF grey = RGB(125, 125, 125);
  graph->cursor_percent = 0;
  wxImage img = Rendered();
  EXPECT_EQ(PixelAt(img, 10, 60), grey);
  EXPECT_EQ(PixelAt(img, 11, 60), RGB(0, 0, 0));
  graph->cursor_percent = 100;
  img = Rendered();
  EXPECT_EQ(PixelAt(img, 210, 60), grey);
  // Column 10 is black again, so a render leaves no trace of the previous cursor position.
  EXPECT_EQ(PixelAt(img, 10, 60), RGB(0, 0, 0));
  graph->cursor_percent = 50;
  img = Rendered();
  EXPECT_EQ(PixelAt(img, 110, 30), grey);
  EXPECT_EQ(graph->caption_texts[0], "0.50");
  EXPECT_EQ(graph->caption_texts[1], "-1.25");
  EXPECT_EQ(graph->caption_texts[2], "2.00");
  // Each caption in its colour inside its own rectangle only.
  EXPECT_TRUE(HasTextColour(img, 0, 0, 59, 17, 1));
  // The colours follow the caption order green, red, blue, hence the channels 1, 0, 2.
  EXPECT_TRUE(HasTextColour(img, 70, 0, 129, 17, 0));
  EXPECT_TRUE(HasTextColour(img, 140, 0, 199, 17, 2));
  // Columns 60 to 69 are the gap between the first two rectangles; green there would mean that the
  // first caption spills over.
  EXPECT_FALSE(HasTextColour(img, 60, 0, 69, 17, 1));
  EXPECT_FALSE(HasTextColour(img, 0, 18, 219, 119, 0));
}

// Two different halves show that the bitmap is drawn at its own place and not merely as a flat
// colour. The cursor is sent to x = 210 to keep it off the two sampled pixels at 50 and 150.
TEST_F(GraphTest, BackgroundBitmapInsteadOfTheColourAndNoLinesWithoutSamples) {
  graph->background_bitmap =
      test::Drawn(220, 120, [](int x, int) { return x < 110 ? RGB(30, 40, 50) : RGB(60, 70, 80); });
  graph->AddLine(0, RGB(0, 255, 0));
  graph->AddLine(1, RGB(255, 0, 0));
  graph->FindLine(1)->values = {2000000};  // one sample: nothing to draw
  graph->cursor_percent = 100;
  const wxImage img = Rendered();
  EXPECT_EQ(PixelAt(img, 50, 60), RGB(30, 40, 50));
  EXPECT_EQ(PixelAt(img, 150, 60), RGB(60, 70, 80));
  EXPECT_FALSE(HasColourNear(img, 0, 0, 219, 119, RGB(255, 0, 0)));
  EXPECT_FALSE(HasColourNear(img, 0, 0, 219, 119, RGB(0, 255, 0)));
  // The filling up happens even when nothing can be drawn: the longest line has one sample, so the
  // empty line gets one minimum value.
  EXPECT_EQ(graph->FindLine(0)->values, (std::vector<std::int32_t>{0}));
}

TEST_F(GraphTest, LabelsAndGridWhenTurnedOn) {
  graph->show_labels = true;
  graph->show_grid = true;
  const wxImage img = Rendered();
  const COLORREF grid = RGB(0, 150, 0);
  // The separator right of the label column, grid rows from the bottom up.
  bool separator = false;
  // The column's width depends on the label text and its font, so the separator is searched for
  // instead of being expected at a fixed x. Rows 60 and 61 are neighbours, which a single
  // horizontal grid row can't both cover, and row 5 lies above the plot, so a match means a
  // vertical line.
  for (int x = 20; x < 80 && !separator; ++x)
    separator =
        PixelAt(img, x, 60) == grid && PixelAt(img, x, 61) == grid && PixelAt(img, x, 5) == grid;
  EXPECT_TRUE(separator);
  EXPECT_EQ(PixelAt(img, 200, 119), grid);
  // Row 119 is the last of the 120 rows, and the next grid row is 15 pixels above it.
  EXPECT_EQ(PixelAt(img, 200, 104), grid);
  EXPECT_TRUE(HasColourNear(img, 0, 0, 30, 20, RGB(255, 255, 0)));  // "100%" at the top
}

// The seek position is in ten-thousandths of the plot width: x = 209 gives (209 - 10) * 10000 /
// 200 = 9950 and x = 110 gives 5000. The plot includes its left and top edges but not its right
// and bottom ones, so the last three of the six clicks send nothing.
TEST_F(GraphTest, ClickInThePlotAsksTheMainViewToSeek) {
  FakeView view;
  auto click = [this](int x, int y) {
    wxMouseEvent e(wxEVT_LEFT_DOWN);
    e.SetPosition(wxPoint(x, y));
    e.SetEventObject(graph);
    // Handing the event straight to the handler makes the click synchronous, so the messages can
    // be read without pumping.
    graph->GetEventHandler()->ProcessEvent(e);
  };
  click(10, 50);   // left edge
  click(209, 50);  // right edge − 1
  click(110, 10);
  click(210, 50);  // outside: right edge
  click(5, 50);
  click(100, 110);
  ASSERT_EQ(view.messages.size(), 3u);
  EXPECT_EQ(view.messages[0], (std::pair<std::uint32_t, LPARAM_>{WM_GRAPH_SEEK, 0}));
  EXPECT_EQ(view.messages[1], (std::pair<std::uint32_t, LPARAM_>{WM_GRAPH_SEEK, 9950}));
  EXPECT_EQ(view.messages[2], (std::pair<std::uint32_t, LPARAM_>{WM_GRAPH_SEEK, 5000}));
}

TEST_F(GraphTest, ClickWithoutAMainViewDoesNothing) {
  CBaseWnd::SetMainView(nullptr);
  wxMouseEvent e(wxEVT_LEFT_DOWN);
  e.SetPosition(wxPoint(50, 50));
  graph->GetEventHandler()->ProcessEvent(e);  // must not crash or send anywhere
  SUCCEED();
}

TEST(GraphPlaceholder, TakesThePlaceholdersPlaceAndId) {
  auto* dlg = new wxDialog(nullptr, wxID_ANY, "placeholder");
  auto* ph = new wxWindow(dlg, 1014, wxPoint(7, 9), wxSize(120, 60), wxBORDER_SIMPLE);
  (void)ph;
  {
    // A wxWidgets parent deletes the children it still has, which would be fatal for an object on
    // the stack. The inner block ends the graph's life while the dialog still exists, and the
    // destructor takes the graph off the dialog's child list.
    C2DPushGraph graph;  // a member-like graph: it goes before its dialog
    // Both refusals, no parent and an unknown id, have to leave the placeholder alone, as the
    // third call still needs it.
    EXPECT_FALSE(graph.CreateFromPlaceholder(nullptr, 1014));
    EXPECT_FALSE(graph.CreateFromPlaceholder(dlg, 1015));
    ASSERT_TRUE(graph.CreateFromPlaceholder(dlg, 1014));
    EXPECT_EQ(dlg->FindWindow(1014), &graph);
    EXPECT_EQ(graph.GetRect(), wxRect(7, 9, 120, 60));
    EXPECT_TRUE(graph.HasFlag(wxBORDER_SIMPLE));
    EXPECT_TRUE(graph.IsShown());
    EXPECT_EQ(graph.GetName(), "C2DPushGraph");
    // One child means that the placeholder was removed and not just covered by the graph.
    EXPECT_EQ(dlg->GetChildren().GetCount(), 1u);
  }
  EXPECT_EQ(dlg->GetChildren().GetCount(), 0u);
  dlg->Destroy();
  Pump(2);
}

// ---- The sensor window with a small skin ----

std::string Bmp(const wxBitmap& bmp) {
  // Encodes in memory, so the bytes can go into the library archive without a temporary file. The
  // string is sized from the stream first, as CopyTo fills a buffer that already exists.
  wxMemoryOutputStream out;
  bmp.ConvertToImage().SaveFile(out, wxBITMAP_TYPE_BMP);
  std::string bytes(out.GetSize(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

std::string BitmapEntry(const char* name) {
  // The skin refers to bitmaps by file name while the archive stores them under a number; this is
  // the mapping between the two.
  return "bitmap/" + std::to_string(BitmapIdForName(name)) + ".bmp";
}

// Skin coordinates (all from the window's corner): window 600 × 180, graph at (12, 30)
// 576 × 140, plot inset in it, captions in the graph's top strip, close button in the title
// strip.
const char* kSensorSkin = R"(<component>
  <item type="static" id="10000021"><location x="0" y="0"/><size width="600" height="180"/>
    <image><start>static_sensor_dlg_bg.bmp</start></image></item>
  <item type="dummy" id="1000001f"><location x="12" y="30"/><size width="576" height="140"/>
    <image><bg>dummy_sensor_graph_bg.bmp</bg></image></item>
  <item type="dummy" id="10000020"><location x="20" y="52"/><size width="560" height="112"/></item>
  <item type="dummy" id="10000030"><location x="22" y="33"/><size width="70" height="18"/></item>
  <item type="dummy" id="10000031"><location x="102" y="33"/><size width="70" height="18"/></item>
  <item type="dummy" id="10000032"><location x="182" y="33"/><size width="70" height="18"/></item>
  <item type="button" id="10000007"><location x="572" y="5"/><size width="20" height="18"/>
    <image><normal>button_sensor_dlg_close_normal.bmp</normal>
    <hover>button_sensor_dlg_close_hover.bmp</hover>
    <press>button_sensor_dlg_close_press.bmp</press></image></item>
</component>)";

wxBitmap WindowBackground() {
  return test::Drawn(600, 180, [](int x, int y) {
    // The strip is tested before the border, so its shading runs through to the left and right
    // edges in the top 28 rows.
    if (y < 28) return RGB(44 + y, 52 + y, 64 + y);  // title strip
    if (x < 4 || x >= 596 || y >= 176) return RGB(90, 98, 110);
    return RGB(28, 32, 38);
  });
}

wxBitmap GraphBackground() {
  return test::Drawn(576, 140, [](int x, int y) {
    // The plot starts at (20, 52) in the window and the graph at (12, 30), which leaves an offset
    // of (8, 22). If the skin's numbers change, this offset has to change with them.
    const int px = x - 8, py = y - 22;  // plot coordinates
    if (px >= 0 && py >= 0 && px < 560 && py < 112) {
      // Tested before the grid, because 56 is also a multiple of 28 and would otherwise get the
      // darker grid colour. The 112 rows cover 4 g, so a grid row every 28 pixels is 1 g, and a
      // grid column every 56 pixels is a tenth of the width.
      if (py == 56) return RGB(70, 70, 70);  // 0 g
      if (px % 56 == 0 || py % 28 == 0) return RGB(38, 38, 38);
      return RGB(16, 16, 16);
    }
    return RGB(22, 24, 28);
  });
}

wxBitmap CloseButton(COLORREF c) {
  return test::Drawn(20, 18, [c](int x, int y) {
    // Draws a cross around (10, 9) with arms of 5 pixels. The corners keep the plain colour c,
    // which the screenshot test reads to tell which button image is shown.
    const int dx = x - 10, dy = y - 9;
    if (std::abs(dx - dy) <= 1 && std::abs(dx) <= 5) return RGB(235, 235, 235);
    if (std::abs(dx + dy) <= 1 && std::abs(dx) <= 5) return RGB(235, 235, 235);
    return c;
  });
}

std::unique_ptr<ResourceLibrary> SensorLibrary() {
  // Each bitmap named in the skin needs its entry here. The skin and the strings are both filed
  // under language 1033, and string 198 supplies the close button's tooltip.
  std::map<std::string, std::string> entries = {
      {"skin/1033.xml", kSensorSkin},
      {"strings/1033.tsv", "198\tClose\n"},
      {BitmapEntry("static_sensor_dlg_bg.bmp"), Bmp(WindowBackground())},
      {BitmapEntry("dummy_sensor_graph_bg.bmp"), Bmp(GraphBackground())},
      {BitmapEntry("button_sensor_dlg_close_normal.bmp"), Bmp(CloseButton(RGB(80, 40, 40)))},
      {BitmapEntry("button_sensor_dlg_close_hover.bmp"), Bmp(CloseButton(RGB(160, 50, 50)))},
      {BitmapEntry("button_sensor_dlg_close_press.bmp"), Bmp(CloseButton(RGB(110, 30, 30)))},
  };
  return test::OpenLibraryOf(TempDir(), entries);
}

// A recorder-like record: a slow sway on x, a braking jolt on y, gravity and bumps on z.
std::vector<GSample> GeneratedSamples(int n) {
  // The result has to hold at least 17 samples, as the last loop writes twelve of them from n / 3
  // on: for 17 these are 5 to 16, the last one.
  std::vector<GSample> s(n);
  for (int i = 0; i < n; ++i) {
    // t runs from 0 to just under 1, so the shape keeps its proportions for any length. The sines
    // that use i directly are jitter from sample to sample.
    const double t = static_cast<double>(i) / n;
    s[i].x = static_cast<float>(0.45 * std::sin(t * 6.283 * 3) + 0.08 * std::sin(i * 0.9));
    // A bell curve centred at 62 percent: for 1800 samples its peak is at 1116, where y drops to
    // about -1.75. That stays within the plotted range of -2 to +2 g, so y isn't clipped.
    const double jolt = (t - 0.62) / 0.025;
    s[i].y = static_cast<float>(-0.15 + -1.6 * std::exp(-jolt * jolt) + 0.05 * std::sin(i * 1.7));
    s[i].z = static_cast<float>(1.0 + 0.12 * std::sin(i * 0.37) * std::sin(t * 40));
  }
  // Beyond +2 g for a few columns (a lone sample can fall between the drawn ones): clipped
  // to the top.
  for (int i = n / 3; i < n / 3 + 12; ++i) s[i].z = 3.0f;
  return s;
}

class SensorWindowTest : public ::testing::Test {
 protected:
  // The library and the skin are built once and shared, so tests must not alter them. The skin is
  // given a pointer to the library, which is why it is made second and deleted first.
  static void SetUpTestSuite() {
    library = SensorLibrary().release();
    skin = new ResStorage(library, 1033);
    skin->LoadSkin(nullptr);
  }
  static void TearDownTestSuite() {
    delete skin;
    delete library;
  }
  // Each test gets its own dialog, still without a skin, so the state before the skin set-up can
  // be tested too. The view is a member and thus exists before this runs.
  void SetUp() override {
    ASSERT_TRUE(skin->loaded());
    dlg = new SensorDlg;
    ASSERT_TRUE(dlg->Create(view.frame));
  }
  void TearDown() override {
    // The dialog's deletion is queued and then pumped through here, while its parent frame in the
    // view is still alive; the view goes only after TearDown.
    dlg->Destroy();
    Pump(3);
  }
  // The three fields have to be filled before the call, which answers 0 when there is no skin. A
  // failed ASSERT in here leaves this helper only; the calling test carries on.
  void SetUpSkin() {
    dlg->skin = skin;
    dlg->library = library;
    dlg->language = 1033;
    ASSERT_EQ(dlg->SetupSensorWindow(), 1);
  }
  static ResourceLibrary* library;
  static ResStorage* skin;
  FakeView view;
  SensorDlg* dlg = nullptr;
};
ResourceLibrary* SensorWindowTest::library = nullptr;
ResStorage* SensorWindowTest::skin = nullptr;

TEST_F(SensorWindowTest, InitialisationMakesTheGraphAndItsThreeLines) {
  EXPECT_FALSE(dlg->IsShown());
  // The window found under the placeholder's id is the dialog's own member, so the graph lives
  // exactly as long as the dialog object.
  EXPECT_EQ(dlg->FindWindow(SensorDlg::kPlaceholderId), &dlg->graph);
  EXPECT_EQ(dlg->graph.GetPosition(), wxPoint(0, 0));
  // Dialog units depend on the font, so the expected sizes are converted at run time and not
  // written as pixels.
  EXPECT_EQ(dlg->graph.GetSize(), dlg->ConvertDialogToPixels(wxSize(515, 86)));
  EXPECT_EQ(dlg->GetClientSize(), dlg->ConvertDialogToPixels(wxSize(550, 154)));
  EXPECT_FALSE(dlg->graph.show_labels);
  EXPECT_FALSE(dlg->graph.show_grid);
  EXPECT_EQ(dlg->graph.maximum, 4000000);
  EXPECT_EQ(dlg->graph.minimum, 0);
  EXPECT_EQ(dlg->graph.bias, 0);
  ASSERT_EQ(dlg->graph.lines().size(), 3u);
  const COLORREF colours[3] = {RGB(0, 255, 0), RGB(255, 0, 0), RGB(0, 0, 255)};
  for (std::uint32_t id = 0; id < 3; ++id) {
    ASSERT_NE(dlg->graph.FindLine(id), nullptr);
    EXPECT_EQ(dlg->graph.FindLine(id)->colour, colours[id]);
  }
}

TEST_F(SensorWindowTest, SkinSetUpPlacesEveryPiece) {
  // Without a skin the call has to fail before it creates anything, so the background is still
  // null afterwards.
  EXPECT_EQ(dlg->SetupSensorWindow(), 0);  // no skin storage yet
  EXPECT_EQ(dlg->background, nullptr);
  SetUpSkin();
  EXPECT_EQ(dlg->GetSize(), wxSize(600, 180));
  EXPECT_EQ(dlg->graph.GetRect(), wxRect(12, 30, 576, 140));
  EXPECT_TRUE(dlg->graph.background_bitmap.IsOk());
  // Rectangles inside the graph are relative to the graph, not to the window: 20 - 12 = 8 and 52 -
  // 30 = 22, with the right and bottom edges at 8 + 560 = 568 and 22 + 112 = 134.
  EXPECT_EQ(dlg->graph.plot_rect, (Rect{8, 22, 568, 134}));
  // The first caption is at (22, 33) in the window, which gives 22 - 12 = 10 and 33 - 30 = 3, then
  // 10 + 70 = 80 and 3 + 18 = 21.
  EXPECT_EQ(dlg->graph.caption_rects[0], (Rect{10, 3, 80, 21}));
  EXPECT_EQ(dlg->graph.caption_rects[2], (Rect{170, 3, 240, 21}));
  ASSERT_NE(dlg->background, nullptr);
  EXPECT_EQ(dlg->background->GetId(), SensorDlg::kBackgroundId);
  EXPECT_EQ(dlg->background->GetRect(), wxRect(0, 0, 600, 180));
  EXPECT_TRUE(dlg->background->style_flags & STATIC_HANDLE);
  EXPECT_EQ(dlg->background->target_window, dlg);
  EXPECT_EQ(dlg->background->edge_mask, 0u);
  ASSERT_NE(dlg->close_button, nullptr);
  EXPECT_EQ(dlg->close_button->GetId(), SensorDlg::kCloseButtonId);
  // The button is a child of the background, not of the dialog. As the background starts at (0,
  // 0), the skin's window coordinates apply to the button unchanged.
  EXPECT_EQ(dlg->close_button->GetParent(), dlg->background);
  EXPECT_EQ(dlg->close_button->GetRect(), wxRect(572, 5, 20, 18));
  ASSERT_NE(dlg->close_button->GetToolTip(), nullptr);
  EXPECT_EQ(dlg->close_button->GetToolTip()->GetTip(), "Close");
  // Set up twice (a skin change): the same pieces, no second set.
  SetUpSkin();
  // The graph counts among the background's children, so the set-up has also moved it there from
  // the dialog.
  EXPECT_EQ(dlg->background->GetChildren().GetCount(), 2u);  // close button and graph
}

TEST_F(SensorWindowTest, PlottingMapsEverySampleAndResetEmptiesTheLines) {
  // A sample of g becomes (g + 2) * 1000000, limited to 0 to 4000000. So 0.5 gives 2500000, while
  // 2.5 would give 4500000 and is cut to 4000000, and -3 would give -1000000 and is raised to 0.
  const GSample samples[] = {{0.5f, -0.5f, 0.0f}, {2.5f, -3.0f, 1.0f}};
  // The cursor starts away from zero so that its return to the start by plotting can be seen.
  dlg->graph.cursor_percent = 40;
  dlg->graph.cursor_values = {1, 2, 3};
  dlg->PlotClipSamples(samples);
  EXPECT_EQ(dlg->graph.FindLine(0)->values, (std::vector<std::int32_t>{2500000, 4000000}));
  EXPECT_EQ(dlg->graph.FindLine(1)->values, (std::vector<std::int32_t>{1500000, 0}));
  EXPECT_EQ(dlg->graph.FindLine(2)->values, (std::vector<std::int32_t>{2000000, 3000000}));
  EXPECT_EQ(dlg->graph.cursor_percent, 0);
  EXPECT_EQ(dlg->graph.cursor_values, (std::array<float, 3>{0, 0, 0}));

  const GSample one[] = {{0.1f, 0.2f, 0.3f}};
  dlg->PlotClipSamples(one);  // the previous clip's values are gone
  for (std::uint32_t id = 0; id < 3; ++id) EXPECT_EQ(dlg->graph.FindLine(id)->values.size(), 1u);

  dlg->graph.cursor_percent = 70;
  dlg->ResetSensorGraph();
  EXPECT_EQ(dlg->graph.cursor_percent, 0);
  ASSERT_EQ(dlg->graph.lines().size(), 3u);
  // The reset keeps the three lines with their ids and removes only their values. The window is
  // hidden and no events are pumped, so no paint fills the lines up before they are read.
  for (std::uint32_t id = 0; id < 3; ++id) EXPECT_TRUE(dlg->graph.FindLine(id)->values.empty());
  dlg->PlotClipSamples({});
  for (std::uint32_t id = 0; id < 3; ++id) EXPECT_TRUE(dlg->graph.FindLine(id)->values.empty());
}

TEST_F(SensorWindowTest, CloseButtonHidesTheWindow) {
  SetUpSkin();
  dlg->Show();
  Pump();
  // A button event with a foreign id must leave the window open, which shows that the handler
  // looks at the id.
  wxCommandEvent other(wxEVT_BUTTON, 23575);
  dlg->GetEventHandler()->ProcessEvent(other);
  EXPECT_TRUE(dlg->IsShown());
  wxCommandEvent close(wxEVT_BUTTON, SensorDlg::kCloseButtonId);
  close.SetEventObject(dlg->close_button);
  dlg->GetEventHandler()->ProcessEvent(close);
  // Closing only hides the window; the dialog object stays valid and TearDown can still destroy
  // it.
  EXPECT_FALSE(dlg->IsShown());
}

TEST_F(SensorWindowTest, SpaceReleasedTogglesPlayAndDownKeysAreSwallowed) {
  SetUpSkin();
  // The focus may be on any of these three windows, so each has to react by itself and exactly
  // once, which makes three messages in all.
  for (wxWindow* w : {static_cast<wxWindow*>(&dlg->graph), static_cast<wxWindow*>(dlg),
                      static_cast<wxWindow*>(dlg->close_button)}) {
    wxKeyEvent up(wxEVT_KEY_UP);
    up.m_keyCode = WXK_SPACE;
    up.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(up);
  }
  EXPECT_EQ(view.Count(WM_TOGGLE_PLAY), 3);
  wxKeyEvent other(wxEVT_KEY_UP);
  other.m_keyCode = WXK_RETURN;
  dlg->graph.GetEventHandler()->ProcessEvent(other);
  EXPECT_EQ(view.Count(WM_TOGGLE_PLAY), 3);

  struct Case {
    int key;
    bool ctrl;
    bool swallowed;
  } cases[] = {{WXK_ESCAPE, false, true}, {WXK_RETURN, false, true}, {WXK_SPACE, false, true},
               {WXK_PAUSE, true, true},   {WXK_PAUSE, false, false}, {'A', false, false}};
  for (const Case& c : cases) {
    wxKeyEvent down(wxEVT_CHAR_HOOK);
    down.m_keyCode = c.key;
    down.m_controlDown = c.ctrl;
    down.SetEventObject(dlg);
    dlg->GetEventHandler()->ProcessEvent(down);
    // A handler lets a key go on by calling Skip(), so a skipped event is one that was not
    // swallowed.
    EXPECT_EQ(down.GetSkipped(), !c.swallowed) << c.key;
  }
  EXPECT_EQ(view.Count(WM_TOGGLE_PLAY), 3);  // key-downs never toggle
}

TEST_F(SensorWindowTest, AltF4DestroysTheApplicationsMainWindow) {
  auto* main = new wxFrame(nullptr, wxID_ANY, "main window");
  bool destroyed = false;
  main->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
    // Destroy events travel up from child windows, so the sender is compared before the flag is
    // set.
    if (e.GetWindow() == main) destroyed = true;
    e.Skip();
  });
  // The dialog is not told about this frame, so the key has to reach it through the application's
  // top window.
  wxTheApp->SetTopWindow(main);
  wxKeyEvent down(wxEVT_CHAR_HOOK);
  down.m_keyCode = WXK_F4;
  down.m_altDown = true;
  dlg->GetEventHandler()->ProcessEvent(down);
  EXPECT_FALSE(down.GetSkipped());  // consumed
  // The frame's deletion is deferred, so the flag turns true only once the event loop has run.
  EXPECT_TRUE(PumpUntil([&] { return destroyed; }));
  EXPECT_FALSE(dlg->IsBeingDeleted());
  // Leaves no pointer to the deleted frame behind for later tests.
  wxTheApp->SetTopWindow(nullptr);
}

TEST_F(SensorWindowTest, DropsOnTheWindowAndTheGraphGoToTheDropHandler) {
  std::vector<std::string> got;
  CBaseWnd::SetDropHandler([&](const std::vector<std::string>& paths) {
    got.insert(got.end(), paths.begin(), paths.end());
  });
  wxArrayString names;
  names.Add("/tmp/a folder");
  names.Add("/tmp/b.avi");
  // The drop targets are called directly, without a real drag. The dialog and the graph each pass
  // on both paths, so four entries are expected, in that order.
  for (wxWindow* w : {static_cast<wxWindow*>(dlg), static_cast<wxWindow*>(&dlg->graph)}) {
    auto* target = dynamic_cast<wxFileDropTarget*>(w->GetDropTarget());
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->OnDropFiles(0, 0, names));
  }
  // The handler refers to the local vector, so it is taken out before the test returns.
  CBaseWnd::SetDropHandler(nullptr);
  EXPECT_EQ(got, (std::vector<std::string>{"/tmp/a folder", "/tmp/b.avi", "/tmp/a folder",
                                           "/tmp/b.avi"}));
}

// Without placeholder 1014 there is no graph window, yet plotting still fills the lines.
class NoPlaceholderSensorDlg : public SensorDlg {
 protected:
  // Creating no controls leaves the dialog without window 1014, so the graph has nothing to take
  // the place of.
  void CreateTemplateControls() override {}
};

TEST(SensorWindowNoPlaceholder, PlottingOnlyFillsTheLines) {
  FakeView view;
  auto* dlg = new NoPlaceholderSensorDlg;
  ASSERT_TRUE(dlg->Create(view.frame));
  // A wxWindow without its Create step has no native handle. Plotting therefore has to work on the
  // stored values without relying on a window.
  EXPECT_EQ(dlg->graph.GetHandle(), nullptr);
  const GSample samples[] = {{0.5f, 0, 0}, {-0.5f, 0, 0}};
  dlg->PlotClipSamples(samples);
  EXPECT_EQ(dlg->graph.FindLine(0)->values, (std::vector<std::int32_t>{2500000, 1500000}));
  dlg->Destroy();
  Pump(2);
}

// The window on screen with a generated record, the cursor moved as the view's tick moves it,
// captured from the X server.
TEST_F(SensorWindowTest, ScreenshotWithGeneratedCurves) {
  SetUpSkin();
  const std::vector<GSample> samples = GeneratedSamples(1800);  // one minute at 30 fps
  dlg->PlotClipSamples(samples);
  // The sample matches the cursor: 1116 / 1800 is 0.62. The percentage and the values are separate
  // fields, so both have to be set to fit each other.
  const int k = 1116;  // 62 % into the clip, in the braking jolt
  dlg->graph.cursor_percent = 62;
  dlg->graph.cursor_values = {samples[k].x, samples[k].y, samples[k].z};
  dlg->Move(100, 300);
  dlg->Show();
  dlg->graph.Refresh();
  ASSERT_TRUE(PumpUntil([&] { return dlg->IsShownOnScreen(); }));
  // Being shown does not yet mean being painted. The first pumps send out the drawing, the pause
  // gives the X server time to carry it out, and the last ones deal with what came back.
  Pump(20);
  wxMilliSleep(200);
  Pump(10);

  const wxPoint origin = dlg->GetScreenPosition();
  const wxSize size = dlg->GetSize();
  const std::string file = TempDir() + "/sensor_window.png";
  // A picture from an earlier run could otherwise be loaded in place of a new one.
  fs::remove(file);
  // Captures the root window cut to the dialog's place, so the picture holds what the X server
  // really displays. The command import comes from ImageMagick and has to be installed.
  const std::string cmd = "import -window root -crop " + std::to_string(size.x) + "x" +
                          std::to_string(size.y) + "+" + std::to_string(origin.x) + "+" +
                          std::to_string(origin.y) + " " + file;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  wxImage shot;
  ASSERT_TRUE(shot.LoadFile(file, wxBITMAP_TYPE_PNG));
  // A window partly off the screen would give a smaller picture, so this also guards the fixed
  // coordinates used below.
  ASSERT_EQ(shot.GetSize(), wxSize(600, 180));
  std::printf("screenshot: %s\n", file.c_str());

  // Plot in window coordinates: graph (12, 30) + plot (8, 22) … (568, 134).
  const int left = 20, top = 52, right = 580, bottom = 164;
  // The right and bottom limits are exclusive here, unlike in HasColourNear.
  auto count = [&](COLORREF c, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += PixelAt(shot, x, y) == c;
    return n;
  };
  // All three curves run across the whole plot: each colour in its left and right quarter.
  for (COLORREF c : kSensorAxisColours) {
    // 140 pixels are a quarter of the plot's 560. The area reaches slightly past the top and
    // bottom, because a 2-pixel pen on the edge paints outside it.
    EXPECT_GT(count(c, left, top - 1, left + 140, bottom + 2), 50) << std::hex << c;
    EXPECT_GT(count(c, right - 140, top - 1, right + 1, bottom + 2), 50) << std::hex << c;
    EXPECT_EQ(count(c, 0, top + 1 + 20, left - 2, bottom), 0) << "left of the plot";
  }
  // z at about +1 g: the upper half; the clipped 3 g sample touches the top.
  EXPECT_GT(count(RGB(0, 0, 255), left, top, right, top + 56),
            4 * count(RGB(0, 0, 255), left, top + 60, right, bottom));
  // The clipped samples are 600 to 611 of 1800, which fall about 187 to 190 pixels from the left
  // edge, so the probe from 180 to 200 includes them.
  EXPECT_TRUE(HasColourNear(shot, left + 180, top - 1, left + 200, top + 1, RGB(0, 0, 255)));
  // The braking jolt drives y far down near 62 %.
  EXPECT_TRUE(HasColourNear(shot, left + 340, bottom - 25, left + 355, bottom, RGB(255, 0, 0)));
  // The cursor at 62 % of the plot width, grey from top to bottom where no curve crosses.
  const int cx = left + 560 * 62 / 100;
  // The column has 112 rows, and the limit of 40 leaves room for the curves that cover parts of
  // it.
  EXPECT_GT(count(RGB(125, 125, 125), cx, top, cx + 1, bottom), 40);
  // Captions in their rectangles: graph (12, 30) + (10, 3) …
  EXPECT_TRUE(HasTextColour(shot, 22, 33, 91, 50, 1));
  EXPECT_TRUE(HasTextColour(shot, 102, 33, 171, 50, 0));
  EXPECT_TRUE(HasTextColour(shot, 182, 33, 251, 50, 2));
  // The close button's own image in the title strip.
  EXPECT_EQ(PixelAt(shot, 573, 6), RGB(80, 40, 40));
}

// Through the X server: a real click in the plot seeks, Space released toggles playback.
TEST_F(SensorWindowTest, ClickAndSpaceFromTheXServer) {
  SetUpSkin();
  dlg->Move(120, 320);
  dlg->Show();
  ASSERT_TRUE(PumpUntil([&] { return dlg->IsShownOnScreen(); }));
  Pump(10);
  const Rect& plot = dlg->graph.plot_rect;
  // A quarter of the plot's width is 140 of 560 pixels, so the expected seek position is 140 *
  // 10000 / 560 = 2500. The position is taken after the window is shown, as xdotool needs real
  // screen coordinates.
  const wxPoint at = dlg->graph.GetScreenPosition() +
                     wxPoint(plot.left + plot.width() / 4, plot.top + plot.height() / 2);
  const std::string click =
      "xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1";
  ASSERT_EQ(std::system(click.c_str()), 0);
  // The click comes back through the X server at some later time, so the test waits for it;
  // reading the messages at once could be too early.
  ASSERT_TRUE(PumpUntil([&] { return view.Count(WM_GRAPH_SEEK) == 1; }));
  EXPECT_EQ(view.messages.back().second, 2500);

  // xdotool addresses windows by their X11 id, which the GDK window behind the dialog provides.
  GdkWindow* gdk = gtk_widget_get_window(dlg->GetHandle());
  ASSERT_NE(gdk, nullptr);
  const std::string focus =
      "xdotool windowfocus --sync " + std::to_string(gdk_x11_window_get_xid(gdk));
  ASSERT_EQ(std::system(focus.c_str()), 0);
  Pump(5);
  // Space is sent last: once its message has arrived, Escape and Return have already been dealt
  // with, and the check that the window is still shown means something.
  ASSERT_EQ(std::system("xdotool key Escape Return space"), 0);
  ASSERT_TRUE(PumpUntil([&] { return view.Count(WM_TOGGLE_PLAY) == 1; }));
  // Gives a surplus toggle, for instance one from the key-down, the chance to arrive before the
  // count is checked.
  Pump(10);
  EXPECT_EQ(view.Count(WM_TOGGLE_PLAY), 1);  // only the Space release
  EXPECT_TRUE(dlg->IsShown());               // Escape and Enter did not close it
}

// The default skin of the built resource library, as the program shows the window.
TEST(SensorWindowDefaultSkin, ScreenshotWithGeneratedCurves) {
  std::string error;
  auto library = ResourceLibrary::Open(KAVRIN_BUILT_LIBRARY, &error);
  ASSERT_TRUE(library) << error;
  // The skin uses the library and the dialog uses both, so the declaration order matters: locals
  // are destroyed in reverse, the skin before the library.
  ResStorage skin(library.get(), 1033);
  skin.LoadSkin(nullptr);
  ASSERT_TRUE(skin.loaded());
  FakeView view;
  auto* dlg = new SensorDlg;
  ASSERT_TRUE(dlg->Create(view.frame));
  dlg->skin = &skin;
  dlg->library = library.get();
  dlg->language = 1033;
  ASSERT_EQ(dlg->SetupSensorWindow(), 1);
  // The layout is read from the skin itself, so the checks below still hold when the default skin
  // moves its pieces.
  const wxRect window = skin.GetComponentWxRect(SensorDlg::kWindowComponent);
  const wxRect graph = skin.GetComponentWxRect(SensorDlg::kGraphComponent);
  const wxRect plot = skin.GetComponentWxRect(SensorDlg::kPlotComponent);
  const wxRect caption = skin.GetComponentWxRect(SensorDlg::kCaptionComponents[0]);
  // Plot and captions inside the graph, the captions clear of the plot.
  ASSERT_TRUE(graph.Contains(plot));
  ASSERT_TRUE(graph.Contains(caption));
  // The captions use the same three colours as the curves, so an overlap would let one be taken
  // for the other in the picture.
  EXPECT_FALSE(plot.Intersects(caption));
  EXPECT_EQ(dlg->close_button->GetToolTip()->GetTip(), "Close");

  const std::vector<GSample> samples = GeneratedSamples(1800);
  dlg->PlotClipSamples(samples);
  const int k = 1116;
  dlg->graph.cursor_percent = 62;
  dlg->graph.cursor_values = {samples[k].x, samples[k].y, samples[k].z};
  dlg->Move(100, 300);
  dlg->Show();
  ASSERT_TRUE(PumpUntil([&] { return dlg->IsShownOnScreen(); }));
  Pump(20);
  wxMilliSleep(200);
  Pump(10);
  const wxPoint origin = dlg->GetScreenPosition();
  const std::string file = TempDir() + "/sensor_window_default_skin.png";
  fs::remove(file);
  // The size comes from the skin's window component, so the later size check also shows that the
  // capture has the skin's full extent. +repage drops the offset that the crop would otherwise
  // leave in the picture.
  const std::string cmd = "import -window root -crop " + std::to_string(window.width) + "x" +
                          std::to_string(window.height) + "+" + std::to_string(origin.x) + "+" +
                          std::to_string(origin.y) + " +repage " + file;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  wxImage shot;
  ASSERT_TRUE(shot.LoadFile(file, wxBITMAP_TYPE_PNG));
  ASSERT_EQ(shot.GetSize(), window.GetSize());
  std::printf("screenshot: %s\n", file.c_str());
  // Here c is the colour channel. Each of the three has to appear in the first and in the last
  // fifth of the plot, so a curve that stops halfway fails.
  for (int c = 0; c < 3; ++c) {
    EXPECT_TRUE(HasTextColour(shot, plot.x, plot.y, plot.x + plot.width / 5, plot.GetBottom(), c));
    EXPECT_TRUE(HasTextColour(shot, plot.GetRight() - plot.width / 5, plot.y, plot.GetRight(),
                              plot.GetBottom(), c));
  }
  const wxRect captions[3] = {caption, skin.GetComponentWxRect(SensorDlg::kCaptionComponents[1]),
                              skin.GetComponentWxRect(SensorDlg::kCaptionComponents[2])};
  // Here c is the caption's index, and the nested choice turns it into a channel: x is green (1),
  // y is red (0) and z is blue (2).
  for (int c = 0; c < 3; ++c)
    EXPECT_TRUE(HasTextColour(shot, captions[c].x, captions[c].y, captions[c].GetRight(),
                              captions[c].GetBottom(),
                              c == 0   ? 1
                              : c == 1 ? 0
                                       : 2))
        << "caption " << c;
  // The dialog holds plain pointers to the local skin and library, so its queued deletion has to
  // be pumped through before they go out of scope.
  dlg->Destroy();
  Pump(3);
}

}  // namespace
}  // namespace kavrin
