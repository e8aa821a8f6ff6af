// The map frame with the program's own default skin (the built resource library), docked
// below a main window the size of the skin's main window, as the view shows it: looked at in
// screenshots at the skin's size and after its left border was dragged out.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/panel.h>
#include <wx/tooltip.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame_test_util.h"
#include "local_tile_server.h"
#include "skin/button_ex.h"
#include "skin/res_storage.h"
#include "skin/resource_library.h"
#include "skin/skin_components.h"
#include "skin/static_ex.h"
#include "views/map_bg_dlg.h"
#include "views/map_dlg.h"
#include "views/map_feed.h"

namespace kavrin {
namespace {

namespace fs = std::filesystem;
using namespace kavrin::test;

std::string TempDir() { return TestTempDir("map-frame").string(); }

COLORREF PieceAt(const CStaticEx* s, int piece, int x, int y) {
  return At(s->piece(piece).ConvertToImage(), x, y);
}

TEST(MapFrameDefaultSkin, DockedBelowTheMainWindowAndResized) {
  setenv("XDG_CACHE_HOME", (TempDir() + "/cache-skin").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (TempDir() + "/config-skin").c_str(), 1);
  setenv("XDG_DATA_HOME", (TempDir() + "/data-skin").c_str(), 1);  // the page's tile store
  fs::remove_all(TempDir() + "/config-skin");
  fs::remove_all(TempDir() + "/data-skin");
  ASSERT_TRUE(StartWx("kavrin-map-frame-skin-test"));
  std::string error;
  auto library = ResourceLibrary::Open(KAVRIN_BUILT_LIBRARY, &error);
  ASSERT_TRUE(library) << error;
  ResStorage skin(library.get(), LANG_ENGLISH);
  skin.LoadSkin();
  ASSERT_TRUE(skin.loaded());
  test::LocalTileServer server({TilePng()});

  // A main window of the skin's main-window size, higher up on the screen.
  const Rect main_rect = skin.GetComponentRect(skin_id::kMainWindow);
  auto* main_frame = new wxFrame(nullptr, wxID_ANY, "Map frame skin test", wxPoint(180, 10),
                                 wxSize(main_rect.width(), main_rect.height()), wxBORDER_NONE);
  wxTheApp->SetTopWindow(main_frame);
  auto* view = new wxPanel(main_frame);
  main_frame->Show();

  MapTileSettings tiles;
  tiles.layers.push_back(
      {"Road", "http://127.0.0.1:" + std::to_string(server.port()) + "/tiles/{z}/{x}/{y}.png",
       "Test tiles", 19});
  auto* frame = new MapBGDlg(library.get(), tiles);
  ASSERT_TRUE(frame->Create(view));
  frame->m_mapPage->SetOnlineSource([] { return true; });
  frame->m_mapPage->SetTraceSinks({[](const char*) {}, [](const char*) {}});
  frame->m_language = LANG_ENGLISH;
  frame->m_skin = &skin;
  ASSERT_EQ(frame->SetupMapFrame(), 1);
  frame->mode = kDockMode;
  frame->alignment = ALIGN_RIGHT;
  frame->PlaceAt(skin.GetComponentWxRect(skin_id::kMapFrame));
  frame->SlideIn();
  ASSERT_TRUE(RunUntil([&] { return frame->IsShownOnScreen(); }, 3000));

  const Rect skin_frame = skin.GetComponentRect(skin_id::kMapFrame);
  const wxRect owner = main_frame->GetScreenRect();
  EXPECT_EQ(frame->GetScreenRect(),
            wxRect(owner.GetRight() + 1 - skin_frame.width(), owner.GetBottom() + 1,
                   skin_frame.width(), skin_frame.height()));
  EXPECT_EQ(frame->m_closeButton->GetToolTip()->GetTip(), "Close");

  ASSERT_TRUE(RunUntil(
      [&] { return frame->m_mapPage->m_pageReady == 1 && frame->m_mapPage->IsMapReady() == 1; },
      20000));
  std::vector<MapFix> fixes;
  for (int i = 0; i < 25; ++i)
    fixes.push_back({true, 35.6816663 + 0.0005 * i, 139.7646439 + 0.0007 * i});
  MapFeed feed;
  feed.LoadDrivePath(*frame->m_mapPage, fixes, 750, 30.0);
  feed.OnTick(*frame->m_mapPage, 0);
  feed.OnTick(*frame->m_mapPage, 12);

  auto look = [&](const std::string& name) {
    // A crop past the screen's edge comes back smaller: a screen too small says so here.
    ASSERT_TRUE(wxRect(wxGetDisplaySize()).Contains(frame->GetScreenRect()))
        << name << ": the frame at " << frame->GetScreenRect().x << "," << frame->GetScreenRect().y
        << " " << frame->GetSize().x << "x" << frame->GetSize().y << " is not all on a "
        << wxGetDisplaySize().x << "x" << wxGetDisplaySize().y << " screen";
    PointerTo(wxPoint(1590, 890));
    Pump(1200);  // tiles, panning and drawing
    wxImage img = ShotOf(frame->GetScreenRect(), TempDir() + "/" + name);
    const wxSize sz = frame->GetSize();
    EXPECT_EQ(img.GetSize(), sz) << name;
    // Pieces as the skin draws them, the map inside, no magenta anywhere.
    EXPECT_EQ(At(img, sz.x / 2, 1), PieceAt(frame->m_topBar, CStaticEx::MIDDLE, 0, 1)) << name;
    EXPECT_EQ(At(img, 1, sz.y / 2), PieceAt(frame->m_leftBar, CStaticEx::START, 1, 0)) << name;
    EXPECT_EQ(At(img, sz.x - 2, sz.y / 2), PieceAt(frame->m_rightBar, CStaticEx::START, 2, 0))
        << name;
    EXPECT_EQ(At(img, sz.x / 2, sz.y - 2), PieceAt(frame->m_bottomBar, CStaticEx::MIDDLE, 0,
                                                   frame->m_bottomBar->GetSize().y - 2))
        << name;
    const wxRect map = frame->m_mapPage->GetRect();
    int magenta = 0, tile = 0;
    for (int y = 0; y < img.GetHeight(); ++y)
      for (int x = 0; x < img.GetWidth(); ++x) {
        magenta += At(img, x, y) == kMagenta;
        tile += map.Contains(x, y) && At(img, x, y) == kTileColour;
      }
    EXPECT_EQ(magenta, 0) << name;
    EXPECT_GT(tile, map.width * map.height / 3) << name;
  };
  look("map_frame_default_skin.png");

  // The left border dragged out by 150: wider and higher in the skin's ratio, still docked at
  // the main window's right edge.
  const wxRect before = frame->GetScreenRect();
  DragBy(wxPoint(before.x + 1, before.y + before.height / 2), wxPoint(-150, 0));
  const wxRect after = frame->GetScreenRect();
  EXPECT_EQ(after.GetRight(), before.GetRight());
  EXPECT_EQ(after.y, before.y);
  EXPECT_EQ(after.width, before.width + 149);  // the press was a pixel inside the edge
  EXPECT_EQ(after.height, after.width * skin_frame.height() / skin_frame.width());
  EXPECT_EQ(frame->docked, 1);
  look("map_frame_default_skin_large.png");

  main_frame->Destroy();
  Pump(200);
  wxEntryCleanup();
}

}  // namespace
}  // namespace kavrin
