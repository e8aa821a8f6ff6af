// The map frame under Xvfb: built from a skin of the test's own (description and bitmaps in a
// resource library made here), dragged by its border pieces with xdotool, closed by its
// button, fed keys, and looked at in screenshots with the map page inside (tiles from a local
// server, or the offline notice).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/panel.h>
#include <wx/tooltip.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "frame_test_util.h"
#include "local_tile_server.h"
#include "platform/message_wx.h"
#include "skin/button_ex.h"
#include "skin/colour.h"
#include "skin/res_storage.h"
#include "skin/resource_library.h"
#include "skin/skin_components.h"
#include "skin/skin_description.h"
#include "skin/static_ex.h"
#include "tests/support/zip_writer.h"
#include "views/map_bg_dlg.h"
#include "views/map_dlg.h"
#include "views/map_feed.h"
#include "x_window_id.h"

namespace kavrin {
namespace {

namespace fs = std::filesystem;
using namespace kavrin::test;

std::string TempDir() { return TestTempDir("map-frame").string(); }

COLORREF Grey(int v) { return RGB(v, v, v); }

// The skin: greys, so that the base colour's tint leaves them as they are.
// Side bars narrower than the 5-pixel border, so the bottom bar's corners can still be hit
// beside them.
constexpr int kFrameW = 480, kFrameH = 300, kTopH = 26, kSideW = 4, kBottomH = 6;
const wxRect kCloseRect(454, 5, 18, 16);  // in the top bar
// Each row has its own grey, from 110 at row 0 down to 60 at row 25, so a top bar drawn even one
// row out of place gives a different colour.
COLORREF TopColour(int y) { return Grey(110 - 2 * y); }
const COLORREF kSide = Grey(72), kBottom = Grey(58), kCap = Grey(40);
const COLORREF kCross = RGB(255, 255, 255), kCloseFace = Grey(150), kCloseHover = Grey(190);

// The corner pixels are magenta so that a screenshot can show whether the key colour was left out:
// the top bar should be seen there instead. The cross fills a 10 by 10 box starting at (4, 3).
// Pixel (8, 7), which the screenshot test reads, has cx = 4 and cy = 4 and so lies on the
// diagonal, while (1, 1) is outside the box and shows the face.
wxImage CloseImage(COLORREF face) {
  // A rounded face with a white cross, magenta around it.
  return Picture(kCloseRect.width, kCloseRect.height, [face](int x, int y) {
    const int w = kCloseRect.width, h = kCloseRect.height;
    const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
    if (corner) return kMagenta;
    const int cx = x - 4, cy = y - 3;
    const bool cross = cx >= 0 && cx < 10 && cy >= 0 && cy < 10 &&
                       (std::abs(cx - cy) <= 1 || std::abs(cx + cy - 9) <= 1);
    return cross ? kCross : face;
  });
}

std::string SkinXml() {
  // Ids are written in hexadecimal, positions and sizes in decimal. The image list is joined on
  // outside the fixed buffer, so its length is not limited by the 200 bytes.
  auto item = [](const char* type, std::uint32_t id, wxRect r, const std::string& images) {
    char head[200];
    std::snprintf(head, sizeof head,
                  "<item type=\"%s\" id=\"%x\"><location x=\"%d\" y=\"%d\"/>"
                  "<size width=\"%d\" height=\"%d\"/>",
                  type, id, r.x, r.y, r.width, r.height);
    return std::string(head) + "<image>" + images + "</image></item>\n";
  };
  const std::string three_top =
      "<start>static_map_dlg_bg_top_s.bmp</start><middle>static_map_dlg_bg_top_m.bmp</middle>"
      "<end>static_map_dlg_bg_top_e.bmp</end>";
  const std::string three_bottom =
      "<start>static_map_dlg_bg_bottom_s.bmp</start><middle>static_map_dlg_bg_bottom_m.bmp"
      "</middle><end>static_map_dlg_bg_bottom_e.bmp</end>";
  std::string xml = "<component>\n";
  xml += item("dummy", skin_id::kMapFrame, wxRect(0, 0, kFrameW, kFrameH), "");
  xml += item("dummy", skin_id::kMapArea,
              wxRect(kSideW, kTopH, kFrameW - 2 * kSideW, kFrameH - kTopH - kBottomH), "");
  xml += item("static", skin_id::kMapTop, wxRect(0, 0, kFrameW, kTopH), three_top);
  // The side bars are described as starting below the top bar and 268 high. The laid out frame is
  // expected to run them over its whole height instead, so these rectangles are not the ones the
  // tests compare with.
  xml += item("static", skin_id::kMapLeft, wxRect(0, kTopH, kSideW, kFrameH - kTopH - kBottomH),
              "<start>static_map_dlg_bg_left.bmp</start>");
  xml += item("static", skin_id::kMapRight,
              wxRect(kFrameW - kSideW, kTopH, kSideW, kFrameH - kTopH - kBottomH),
              "<start>static_map_dlg_bg_right.bmp</start>");
  xml += item("static", skin_id::kMapBottom, wxRect(0, kFrameH - kBottomH, kFrameW, kBottomH),
              three_bottom);
  xml += item("button", skin_id::kMapClose, kCloseRect,
              "<normal>button_map_dlg_close_normal.bmp</normal>"
              "<hover>button_map_dlg_close_hover.bmp</hover>"
              "<press>button_map_dlg_close_press.bmp</press>");
  return xml + "</component>\n";
}

// Bitmaps are stored under the number derived from their name, so an entry has to go through the
// same BitmapIdForName as the names in the description.
std::string BitmapEntry(const char* name) {
  return "bitmap/" + std::to_string(BitmapIdForName(name)) + ".bmp";
}

std::unique_ptr<ResourceLibrary> MakeLibrary() {
  std::map<std::string, std::string> e;
  e["skin/1033.xml"] = SkinXml();
  e["strings/1033.tsv"] = "198\tClose\n";
  e["strings/1042.tsv"] = "198\t닫기\n";
  e["png/330.png"] = ReadText(KAVRIN_NOTICE_PNG);
  auto bmp = [&](const char* name, const wxImage& img) {
    e[BitmapEntry(name)] = Encode(img, wxBITMAP_TYPE_BMP);
  };
  bmp("static_map_dlg_bg_top_s.bmp",
      Picture(10, kTopH, [](int x, int y) { return x < 2 ? kCap : TopColour(y); }));
  bmp("static_map_dlg_bg_top_m.bmp", Picture(4, kTopH, [](int, int y) { return TopColour(y); }));
  bmp("static_map_dlg_bg_top_e.bmp",
      Picture(10, kTopH, [](int x, int y) { return x >= 8 ? kCap : TopColour(y); }));
  bmp("static_map_dlg_bg_left.bmp", Picture(kSideW, 8, [](int, int) { return kSide; }));
  bmp("static_map_dlg_bg_right.bmp", Picture(kSideW, 8, [](int, int) { return kSide; }));
  bmp("static_map_dlg_bg_bottom_s.bmp", Picture(10, kBottomH, [](int, int) { return kCap; }));
  bmp("static_map_dlg_bg_bottom_m.bmp", Picture(4, kBottomH, [](int, int) { return kBottom; }));
  bmp("static_map_dlg_bg_bottom_e.bmp", Picture(10, kBottomH, [](int, int) { return kCap; }));
  bmp("button_map_dlg_close_normal.bmp", CloseImage(kCloseFace));
  bmp("button_map_dlg_close_hover.bmp", CloseImage(kCloseHover));
  bmp("button_map_dlg_close_press.bmp", CloseImage(Grey(120)));

  return OpenLibraryOf(TempDir(), e);
}

// A frame whose main window can be "maximised" without a window manager.
class TestMapFrame : public MapBGDlg {
 public:
  using MapBGDlg::MapBGDlg;
  bool maximised = false;

 protected:
  // Stands in for the real window state. Changing the flag does nothing by itself; the tests call
  // FollowOwner afterwards so that the frame acts on it.
  bool MainFrameMaximised() const override { return maximised; }
};

std::vector<MapFix> Drive() {
  std::vector<MapFix> fixes;
  for (int i = 0; i < 25; ++i)
    fixes.push_back({true, 35.6816663 + 0.0005 * i, 139.7646439 + 0.0007 * i});
  return fixes;
}

// One frame (one browser) for the whole run: WebKit's scheme registration is per process.
class MapFrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("KAVRIN_DEBUG", "1", 1);  // the Space trace is checked
    setenv("XDG_CACHE_HOME", (TempDir() + "/cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (TempDir() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (TempDir() + "/data").c_str(), 1);  // the page's tile store
    fs::remove_all(TempDir() + "/config");
    fs::remove_all(TempDir() + "/data");
    ASSERT_TRUE(StartWx("kavrin-map-frame-test"));

    library = MakeLibrary().release();
    ASSERT_NE(library, nullptr);
    skin = new ResStorage(library, LANG_ENGLISH);
    skin->LoadSkin();
    ASSERT_TRUE(skin->loaded());
    server = new test::LocalTileServer({Encode(Picture(256, 256,
                                                       [](int x, int y) {
                                                         return x % 64 == 0 || y % 64 == 0
                                                                    ? RGB(200, 200, 200)
                                                                    : kTileColour;
                                                       }),
                                               wxBITMAP_TYPE_PNG)});

    main_frame = new wxFrame(nullptr, wxID_ANY, "Map frame test", wxPoint(0, 0), wxSize(700, 150),
                             wxBORDER_NONE);
    wxTheApp->SetTopWindow(main_frame);
    main_frame->Bind(EVT_WINDOW_MESSAGE, [](WindowMessageEvent& e) {
      owner_got.push_back(e.message());
      e.Skip();
    });
    view = new wxPanel(main_frame);
    view->Bind(EVT_WINDOW_MESSAGE, [](WindowMessageEvent& e) { view_got.push_back(e.message()); });
    main_frame->Show();

    MapTileSettings tiles;
    tiles.layers.push_back(
        {"Road", "http://127.0.0.1:" + std::to_string(server->port()) + "/tiles/{z}/{x}/{y}.png",
         "Test tiles", 19});
    frame = new TestMapFrame(library, tiles);
    ASSERT_TRUE(frame->Create(view));
    frame->m_mapPage->SetOnlineSource([] { return online; });
    frame->m_mapPage->SetTraceSinks({[](const char*) {}, [](const char*) {}});
    frame->m_mapPage->m_view = RegisterWindow(view);
  }

  // Destroy on a frame is put off until the event loop is idle, hence the Pump before the objects
  // it uses are deleted. The library goes last, as both the skin and the frame were built on it.
  // main_frame is null here when the last test has already closed it.
  static void TearDownTestSuite() {
    if (main_frame) main_frame->Destroy();
    Pump(100);
    delete server;
    delete skin;
    wxEntryCleanup();
    delete library;
  }

  // Skinned, shown at `at` undocked, at the skin's size.
  static void Ready(wxPoint at) {
    // The skin is applied once. Building it here as well as in the first test lets a later test
    // run on its own under a filter.
    if (!frame->m_topBar) {
      frame->m_language = LANG_KOREAN;
      frame->m_skin = skin;
      ASSERT_EQ(frame->SetupMapFrame(), 1);
    }
    // Undoes what an earlier test may have left behind: the maximised flag, docking, the main
    // window's place and size, and the frame's own size.
    frame->maximised = false;
    frame->mode = 1;
    frame->docked = 0;
    main_frame->SetSize(0, 0, 700, 150);
    frame->SetSize(at.x, at.y, kFrameW, kFrameH);
    // Called explicitly because the frame may already have this size, in which case SetSize brings
    // no size event to lay it out.
    frame->LayoutMapFrame();
    frame->Show();
    ASSERT_TRUE(RunUntil([] { return frame->IsShownOnScreen(); }, 3000));
    Pump(150);
  }

  static wxRect Screen(wxWindow* w) { return w->GetScreenRect(); }

  // An edge drag; returns the outline seen just before the release.
  static wxRect Drag(wxPoint from, wxPoint by) {
    wxRect band;
    DragBy(from, by, [&] { band = frame->m_rubberBand; });
    return band;
  }

  // The frame (or `r`) on the screen, cropped from the root window.
  static wxImage Shot(const std::string& name, wxRect r = wxRect()) {
    // An empty rectangle means the whole frame, with the pointer first parked far away. A given
    // rectangle leaves the pointer alone, which is what allows a picture in the middle of a drag.
    if (r.IsEmpty()) {
      PointerTo(wxPoint(1590, 890));  // no hover, no tip
      Pump(300);
      r = frame->GetScreenRect();
    }
    return ShotOf(r, TempDir() + "/" + name);
  }

  static bool WaitForMap() {
    return RunUntil(
        [] { return frame->m_mapPage->m_pageReady == 1 && frame->m_mapPage->IsMapReady() == 1; },
        20000);
  }

  // After the scripts the window sent: the browser's waiting call would take their result.
  static std::string Eval(const std::string& expr) {
    if (!RunUntil([] { return frame->m_mapPage->ScriptsInFlight() == 0; }, 5000)) return "<busy>";
    std::string out;
    wxLogNull quiet;
    if (!frame->m_mapPage->browser()->RunScript(expr, &out)) return "<error>";
    return out;
  }

  static inline ResourceLibrary* library = nullptr;
  static inline ResStorage* skin = nullptr;
  static inline test::LocalTileServer* server = nullptr;
  static inline wxFrame* main_frame = nullptr;
  static inline wxPanel* view = nullptr;
  static inline TestMapFrame* frame = nullptr;
  static inline bool online = true;
  // These grow over the whole run, so a test that checks them clears them just before it acts.
  static inline std::vector<std::uint32_t> owner_got, view_got;
};

// A pixel of a piece as loaded (and tinted to the base colour's hue).
COLORREF PieceAt(const CStaticEx* s, int piece, int x, int y) {
  return At(s->piece(piece).ConvertToImage(), x, y);
}

TEST_F(MapFrameTest, CreatedHiddenThenBuiltFromTheSkin) {
  // Holds only before any call of Ready or SetupMapFrame. Googletest runs the tests of a suite in
  // the order they are defined unless told to shuffle.
  ASSERT_FALSE(frame->m_topBar) << "runs first";
  EXPECT_FALSE(frame->IsShown());
  EXPECT_EQ(frame->GetSize(), frame->ConvertDialogToPixels(wxSize(105, 69)));
  ASSERT_NE(frame->m_mapPage, nullptr);
  EXPECT_EQ(frame->m_mapPage->GetParent(), frame);
  EXPECT_EQ(frame->owner, main_frame);
  // Without a skin storage nothing is built and the template size stays.
  EXPECT_EQ(frame->SetupMapFrame(), 0);
  EXPECT_EQ(frame->m_topBar, nullptr);
  EXPECT_EQ(frame->GetSize(), frame->ConvertDialogToPixels(wxSize(105, 69)));

  frame->m_language = LANG_KOREAN;
  frame->m_skin = skin;
  ASSERT_EQ(frame->SetupMapFrame(), 1);
  EXPECT_EQ(frame->GetSize(), wxSize(kFrameW, kFrameH));
  // 480 / 300, the ratio that later resizes keep.
  EXPECT_FLOAT_EQ(frame->m_aspectRatio, 1.6f);
  // The edges are bit masks. The left bar has 1 and the right bar 2; the top bar's 7 is 1 + 2 + 4
  // and the bottom bar's 11 is 1 + 2 + 8, so both carry the two side bits plus one of their own.
  // That fits the corner drag further down, where the end of the bottom bar changes the width.
  struct {
    wxWindow* w;
    int id;
    wxRect rect;
    unsigned edges;
  } pieces[] = {
      {frame->m_topBar, 23582, wxRect(0, 0, kFrameW, kTopH), 7},
      {frame->m_leftBar, 23583, wxRect(0, 0, kSideW, kFrameH), 1},
      {frame->m_rightBar, 23584, wxRect(kFrameW - kSideW, 0, kSideW, kFrameH), 2},
      {frame->m_bottomBar, 23585, wxRect(0, kFrameH - kBottomH, kFrameW, kBottomH), 11},
  };
  for (const auto& p : pieces) {
    ASSERT_NE(p.w, nullptr) << p.id;
    EXPECT_EQ(p.w->GetId(), p.id);
    EXPECT_EQ(p.w->GetRect(), p.rect) << p.id;
    auto* s = static_cast<CStaticEx*>(p.w);
    EXPECT_EQ(s->edge_mask, p.edges) << p.id;
    EXPECT_EQ(s->target_window, frame) << p.id;
    EXPECT_EQ(s->notify_window, frame) << p.id;
  }
  ASSERT_NE(frame->m_closeButton, nullptr);
  EXPECT_EQ(frame->m_closeButton->GetId(), 23586);
  // As a child of the top bar, the button has its position relative to that bar. It matches the
  // skin's frame coordinates because the bar sits at (0, 0).
  EXPECT_EQ(frame->m_closeButton->GetParent(), frame->m_topBar);
  EXPECT_EQ(frame->m_closeButton->GetRect(), kCloseRect);
  EXPECT_EQ(frame->m_closeButton->notify_window, frame);
  EXPECT_EQ(frame->m_mapPage->GetRect(),
            wxRect(kSideW, kTopH, kFrameW - 2 * kSideW, kFrameH - kTopH - kBottomH));
  EXPECT_TRUE(frame->m_mapPage->IsShown());
  // The tip is the library's string 198 in the frame's language.
  ASSERT_NE(frame->m_closeButton->GetToolTip(), nullptr);
  // The skin storage was opened for English, so Korean text here shows that the frame's m_language
  // picks the string.
  EXPECT_EQ(frame->m_closeButton->GetToolTip()->GetTip().utf8_string(), "닫기");
}

TEST_F(MapFrameTest, LayoutStretchesThePiecesAndMovesTheCloseButton) {
  Ready(wxPoint(200, 300));
  frame->SetSize(720, 450);  // a size change alone lays the frame out
  // The size event may arrive later, so the test waits for a piece to move: 720 - 4 = 716 for the
  // right bar.
  ASSERT_TRUE(RunUntil([] { return frame->m_rightBar->GetPosition().x == 716; }, 2000))
      << frame->m_rightBar->GetPosition().x;
  EXPECT_EQ(frame->m_topBar->GetRect(), wxRect(0, 0, 720, kTopH));
  EXPECT_EQ(frame->m_bottomBar->GetRect(), wxRect(0, 444, 720, kBottomH));
  EXPECT_EQ(frame->m_leftBar->GetRect(), wxRect(0, 0, kSideW, 450));
  EXPECT_EQ(frame->m_rightBar->GetRect(), wxRect(716, 0, kSideW, 450));
  // The button keeps its distance from the right edge: 480 - 454 = 26 in the skin, and 720 - 26 =
  // 694 here.
  EXPECT_EQ(frame->m_closeButton->GetRect(), wxRect(694, 5, 18, 16));
  EXPECT_EQ(frame->m_mapPage->GetRect(), wxRect(kSideW, kTopH, 712, 418));

  // A maximised main window is not moved through the top and bottom bars; the sides still act.
  frame->maximised = true;
  // The target windows change when the frame follows its owner, so the flag and this call belong
  // together, both when maximising and when restoring.
  frame->FollowOwner();
  EXPECT_EQ(frame->m_topBar->target_window, nullptr);
  EXPECT_EQ(frame->m_bottomBar->target_window, nullptr);
  EXPECT_EQ(frame->m_leftBar->target_window, frame);
  EXPECT_EQ(frame->m_rightBar->target_window, frame);
  frame->maximised = false;
  frame->FollowOwner();
  EXPECT_EQ(frame->m_topBar->target_window, frame);
}

TEST_F(MapFrameTest, EdgeDragsResizeInTheSkinsRatioAndNeverBelowIt) {
  Ready(wxPoint(200, 300));  // 480 x 300 at (200, 300); right edge 680, bottom 600

  // The bottom bar's bottom-right corner by (+50, +10): width drives, 525 wide gives 328 high.
  wxRect band = Drag(wxPoint(675, 598), wxPoint(50, 10));
  // The dragged edges jump to the pointer: 675 + 50 = 725 gives a width of 525, and 598 + 10 = 608
  // a height of 308. The outline is not yet held to the ratio; on release the height becomes 525 *
  // 300 / 480 = 328, rounded down.
  EXPECT_EQ(band, wxRect(200, 300, 525, 308)) << "outline while dragging";
  EXPECT_EQ(frame->GetScreenRect(), wxRect(200, 300, 525, 328));
  EXPECT_EQ(frame->m_rubberBand, wxRect());
  EXPECT_EQ(frame->m_rightBar->GetRect(), wxRect(521, 0, kSideW, 328)) << "laid out";

  // Right border to narrower than the skin: the skin's size, left and top edges unchanged.
  Drag(wxPoint(723, 450), wxPoint(-123, 0));
  // The pointer ended at x = 600, which would be 400 wide, below the skin's 480.
  EXPECT_EQ(frame->GetScreenRect(), wxRect(200, 300, kFrameW, kFrameH));

  // Left border outwards, then inwards past the minimum: the right edge stays at 680.
  Drag(wxPoint(201, 450), wxPoint(-50, 0));
  // The left edge follows the pointer to 201 - 50 = 151, leaving 680 - 151 = 529. The height of
  // 330.6 is cut to 330.
  EXPECT_EQ(frame->GetScreenRect(), wxRect(151, 300, 529, 330));  // 529 * 300 / 480
  Drag(wxPoint(152, 450), wxPoint(250, 0));
  // The pointer ended at 402, which would leave 278. The width is held at 480 and measured from
  // the fixed right edge, so the left edge returns to 200.
  EXPECT_EQ(frame->GetScreenRect(), wxRect(200, 300, kFrameW, kFrameH));

  // Pressed and released without moving: no outline, no change.
  EXPECT_EQ(Drag(wxPoint(678, 450), wxPoint(0, 0)), wxRect());
  EXPECT_EQ(frame->GetScreenRect(), wxRect(200, 300, kFrameW, kFrameH));

  // The top bar away from its borders moves the frame.
  Drag(wxPoint(400, 313), wxPoint(30, 20));
  // The press at y = 313 is 13 pixels below the top edge, outside the 5-pixel border, so it moves
  // the frame instead of resizing it.
  EXPECT_EQ(frame->GetScreenRect(), wxRect(230, 320, kFrameW, kFrameH));
}

TEST_F(MapFrameTest, WhileTheMainWindowIsMaximisedOnlyTheSidesAct) {
  Ready(wxPoint(200, 300));
  frame->maximised = true;
  frame->FollowOwner();
  EXPECT_EQ(Drag(wxPoint(440, 301), wxPoint(0, -40)), wxRect()) << "top border";
  Drag(wxPoint(440, 313), wxPoint(30, 20));  // top bar middle
  Drag(wxPoint(440, 598), wxPoint(0, 40));   // bottom border
  // Checked once for three drags: none of them may have moved or resized the frame.
  EXPECT_EQ(frame->GetScreenRect(), wxRect(200, 300, kFrameW, kFrameH));
  Drag(wxPoint(678, 450), wxPoint(50, 0));  // right border: 528 wide, 330 high
  EXPECT_EQ(frame->GetScreenRect(), wxRect(200, 300, 528, 330));
}

TEST_F(MapFrameTest, DockedFrameResizedByItsLeftBorderStaysDockedAndFollows) {
  Ready(wxPoint(200, 300));
  // Wide enough for the docked frame to grow to the left: right aligned, it starts at 1000 - 480 =
  // 520, directly below the main window at y = 250.
  main_frame->SetSize(0, 0, 1000, 250);
  Pump(100);
  frame->mode = kDockMode;
  frame->alignment = ALIGN_RIGHT;
  frame->PlaceAt(wxRect(0, 0, kFrameW, kFrameH));
  frame->SlideIn();
  Pump(150);
  ASSERT_EQ(frame->GetScreenRect(), wxRect(520, 250, kFrameW, kFrameH));
  Drag(wxPoint(521, 400), wxPoint(-100, 0));
  // 579 wide, 361 high, right edge still on the main window's right edge.
  EXPECT_EQ(frame->GetScreenRect(), wxRect(421, 250, 579, 361));
  EXPECT_EQ(frame->docked, 1);
  EXPECT_EQ(frame->offset, 0);
  main_frame->Move(50, 20);
  Pump(100);
  frame->FollowOwner();
  // The main window's right edge is now at 1050, so the frame starts at 1050 - 579 = 471 and keeps
  // the size it was dragged to.
  EXPECT_EQ(frame->GetScreenRect(), wxRect(471, 270, 579, 361));
  EXPECT_EQ(frame->m_rightBar->GetRect(), wxRect(575, 0, kSideW, 361));
  EXPECT_EQ(frame->m_closeButton->GetRect(), wxRect(553, 5, 18, 16));
  // Shown again from the map button: the skin's size, laid out for it.
  frame->PlaceAt(wxRect(0, 0, kFrameW, kFrameH));
  frame->SlideIn();
  Pump(150);
  EXPECT_EQ(frame->GetScreenRect(), wxRect(570, 270, kFrameW, kFrameH));
  EXPECT_EQ(frame->m_rightBar->GetRect(), wxRect(476, 0, kSideW, kFrameH));
  EXPECT_EQ(frame->m_closeButton->GetRect(), kCloseRect);
}

TEST_F(MapFrameTest, CloseButtonHidesTheFrame) {
  Ready(wxPoint(200, 300));
  owner_got.clear();
  const wxRect b = Screen(frame->m_closeButton);
  // Onto the button as a hand would move: a jump straight onto it is only an enter.
  PointerTo(wxPoint(b.x + 2, b.y + 2));
  PointerTo(wxPoint(b.x + b.width / 2, b.y + b.height / 2));
  // The click waits until the button has noticed the pointer, otherwise it could arrive before the
  // hover state.
  ASSERT_TRUE(RunUntil([] { return frame->m_closeButton->hovering == 1; }, 2000));
  Xdo("click 1");
  ASSERT_TRUE(RunUntil([] { return !frame->IsShown(); }, 2000));
  Pump(100);
  EXPECT_TRUE(owner_got.empty()) << "hidden, not closed";
  EXPECT_FALSE(frame->IsBeingDeleted());
}

TEST_F(MapFrameTest, SpaceKeyUpPlaysOrPausesAndTheMapsKeysAreKept) {
  Ready(wxPoint(200, 300));
  // The listeners are attached to the page's document, so the page has to be loaded first.
  ASSERT_TRUE(RunUntil([] { return frame->m_mapPage->m_pageReady == 1; }, 20000));
  Eval(
      "window.__down=[];window.__up=[];"
      "document.addEventListener('keydown',function(e){__down.push(e.key);});"
      "document.addEventListener('keyup',function(e){__up.push(e.key);});1");
  // No window manager gives the frame the keyboard: take it, then click into the page.
  Xdo("windowfocus " + std::to_string(test::XWindowIdOf(frame)));
  const wxRect page = Screen(frame->m_mapPage);
  PointerTo(wxPoint(page.x + 60, page.y + 60));
  Xdo("click 1");
  Pump(200);
  view_got.clear();
  owner_got.clear();
  ::testing::internal::CaptureStderr();
  Xdo("key Escape Return space a");
  // The last key typed is "a", so once it arrives the earlier ones have been dealt with. The list
  // must be exactly "a": a key-down of Escape, Return or Space that reached the page would make it
  // longer, and the wait would time out.
  const bool typed = RunUntil([] { return Eval("__down.join(',')") == "a"; }, 3000);
  Pump(200);
  // Fetched before the assertion, since a failing ASSERT leaves the test at once and standard
  // error would stay captured.
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(typed) << Eval("__down.join(',')") << " up " << Eval("__up.join(',')") << " focus "
                     << Eval("String(document.hasFocus())") << "\n"
                     << err;
  EXPECT_EQ(view_got, std::vector<std::uint32_t>{WM_TOGGLE_PLAY});
  EXPECT_TRUE(frame->IsShown()) << "Escape never reaches the dialog's Cancel";
  EXPECT_TRUE(owner_got.empty());
  EXPECT_NE(err.find("VK_SPACE!!!!!!!!!!!!!!!!\n"), std::string::npos) << err;
  // The Space key-up is not consumed: it still reaches the page.
  EXPECT_NE(Eval("__up.join(',')").find(" "), std::string::npos) << Eval("__up.join(',')");
}

TEST_F(MapFrameTest, ScreenshotsOfTheFramedMap) {
  Ready(wxPoint(200, 300));
  frame->SetSize(720, 450);
  Pump(200);
  ASSERT_TRUE(WaitForMap());
  MapFeed feed;
  feed.LoadDrivePath(*frame->m_mapPage, Drive(), 750, 30.0);
  feed.OnTick(*frame->m_mapPage, 0);
  Eval("window.__moved=false;g_map.leaflet().once('moveend',function(){window.__moved=true;});1");
  feed.OnTick(*frame->m_mapPage, 12);
  ASSERT_TRUE(RunUntil([] { return Eval("String(window.__moved)") == "true"; }, 10000));
  Pump(1000);  // tiles and drawing
  wxImage img = Shot("map_frame.png");
  ASSERT_EQ(img.GetSize(), wxSize(720, 450));
  // The pieces at their places, the close button's cross over the top bar, no magenta.
  const COLORREF top_at_13 = PieceAt(frame->m_topBar, CStaticEx::MIDDLE, 0, 13);
  const COLORREF top_at_5 = PieceAt(frame->m_topBar, CStaticEx::MIDDLE, 0, 5);
  const COLORREF side = PieceAt(frame->m_leftBar, CStaticEx::START, 0, 0);
  const COLORREF cap = PieceAt(frame->m_topBar, CStaticEx::END, 9, 10);
  EXPECT_EQ(At(img, 300, 13), top_at_13);
  EXPECT_EQ(At(img, 2, 200), side);
  EXPECT_EQ(At(img, 718, 200), PieceAt(frame->m_rightBar, CStaticEx::START, 0, 0));
  EXPECT_EQ(At(img, 300, 447), PieceAt(frame->m_bottomBar, CStaticEx::MIDDLE, 0, 0));
  EXPECT_EQ(At(img, 718, 10), cap) << "the top bar lies over the right bar";
  EXPECT_EQ(At(img, 694 + 8, 5 + 7), kCross);
  EXPECT_EQ(At(img, 694 + 1, 5 + 1), kCloseFace);
  EXPECT_EQ(At(img, 694, 5), top_at_5) << "magenta corner of the button";
  int magenta = 0, tile = 0, track = 0;
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x) {
      const COLORREF c = At(img, x, y);
      magenta += c == kMagenta;
      const bool inside = x >= kSideW && x < 716 && y >= kTopH && y < 444;
      tile += inside && c == kTileColour;
      const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
      track += inside && r > 220 && g > 90 && g < 150 && b > 90 && b < 150;
    }
  EXPECT_EQ(magenta, 0);
  EXPECT_GT(tile, 50000);
  EXPECT_GT(track, 200);

  // Offline with no tiles kept: the notice image covers the map inside the same border. The
  // page here has kept the server's tiles; one with an empty store never says it holds some.
  const auto said = [](const char* value) {
    return Eval(
        "window.webkit.messageHandlers.kavrinHost.postMessage("
        "JSON.stringify({StoredTiles:'" +
        std::string(value) + "'}));'ok'");
  };
  online = false;
  ASSERT_TRUE(RunUntil([] { return frame->m_mapPage->IsMapReady() == 1; }, 10000))
      << "the page never said it keeps tiles";
  ASSERT_EQ(said("false"), "ok");
  feed.OnTick(*frame->m_mapPage, 13);
  online = true;
  ASSERT_EQ(said("true"), "ok");
  ASSERT_TRUE(RunUntil(
      [] {
        return Eval("getComputedStyle(document.getElementById('notice')).visibility") == "visible";
      },
      3000));
  Pump(300);
  wxImage off = Shot("map_frame_offline.png");
  int tile_off = 0;
  for (int y = kTopH; y < 444; ++y)
    for (int x = kSideW; x < 716; ++x) tile_off += At(off, x, y) == kTileColour;
  EXPECT_LT(tile_off, 100);
  EXPECT_EQ(At(off, 2, 200), side);
  EXPECT_EQ(At(off, 694 + 8, 5 + 7), kCross);

  // The outline while the right border is dragged out: one grey pixel wide, the frame as it was.
  PointerTo(wxPoint(200 + 718, 500));
  Xdo("mousedown 1");
  PointerTo(wxPoint(200 + 760, 520));
  PointerTo(wxPoint(200 + 800, 540));
  Pump(300);
  wxImage drag = Shot("map_frame_dragging.png", wxRect(180, 280, 860, 490));
  Xdo("mouseup 1");
  Pump(300);
  const COLORREF outline = RGB(125, 125, 125);
  EXPECT_EQ(At(drag, 20 + 799, 200), outline) << "the dragged edge, its last column";
  EXPECT_EQ(At(drag, 20 + 780, 20), outline) << "the top edge, out to the cursor";
  EXPECT_EQ(At(drag, 20 + 780, 20 + 449), outline) << "the bottom edge";
  EXPECT_NE(At(drag, 20 + 790, 200), outline);
  EXPECT_EQ(frame->GetScreenRect(), wxRect(200, 300, 800, 500)) << "800 wide, 500 high";

  // At the skin's own size.
  frame->SetSize(kFrameW, kFrameH);
  frame->m_mapPage->RunScript(kShowNoticeFalse);
  Pump(800);
  wxImage small = Shot("map_frame_skin_size.png");
  EXPECT_EQ(At(small, kFrameW - 26 + 8, 5 + 7), kCross);
  EXPECT_EQ(At(small, kFrameW - 2, 150), side);
}

// Last: the main window is gone afterwards.
TEST_F(MapFrameTest, ZAltF4InTheFrameClosesTheMainWindow) {
  Ready(wxPoint(200, 300));
  static bool destroyed = false;
  main_frame->Bind(wxEVT_DESTROY, [](wxWindowDestroyEvent& e) {
    if (e.GetWindow() == main_frame) destroyed = true;
    e.Skip();
  });
  const unsigned long xid = test::XWindowIdOf(frame);
  Xdo("windowfocus " + std::to_string(xid));
  frame->m_mapPage->browser()->Window()->SetFocus();
  Pump(200);
  Xdo("key alt+F4");
  EXPECT_TRUE(RunUntil([] { return destroyed; }, 3000));
  if (destroyed) main_frame = nullptr, frame = nullptr;
}

}  // namespace
}  // namespace kavrin
