// The skinned list in a real window under Xvfb: row colours, the scroll bar's thumb and
// buttons, the header's images and filter-menu request, keyboard and wheel.
#include <gtest/gtest.h>
#include <wx/listctrl.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "skin/skin_list_ctrl.h"
#include "tests/skin/wx_test_util.h"
#include "tests/ui/ui_test_skin.h"
#include "tests/ui/ui_test_view.h"

using namespace kavrin;
using namespace kavrin::test;

namespace {

struct SkinList : ::testing::Test {
  void SetUp() override {
    library = MakeLibrary(PlaylistSkinEntries(), "skin_list_test");
    ASSERT_TRUE(library);
    storage = std::make_unique<ResStorage>(library.get(), LANG_ENGLISH);
    storage->LoadSkin();
    list = new CSkinListCtrl;
    ASSERT_TRUE(list->Create(view.panel, 1066, wxRect(10, 10, 428, 256)));
    list->SetView(view.panel, [this] { return view.highlight; });
    list->Setup(storage->GetComponentBitmaps(0x10000006));
    list->InsertColumn(0, "", COLUMN_LEFT, 0);
    list->InsertColumn(1, "Type", COLUMN_CENTRE, 100);
    list->InsertColumn(2, "Date and time", COLUMN_CENTRE, 200);
    list->InsertColumn(3, "Length", COLUMN_CENTRE, 104);
    list->SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    Pump();
  }
  void TearDown() override { Pump(); }
  void AddRows(int n) {
    for (int i = 0; i < n; ++i) {
      const int row = list->InsertItem(list->GetItemCount(), "Normal");
      list->SetItemText(row, 1, "Normal");
      list->SetItemText(row, 2, "2024-05-17 17:42:" + std::to_string(10 + i % 50));
      list->SetItemText(row, 3, "01:00");
    }
  }
  wxImage RenderList() {
    const wxSize sz = list->GetClientSize();
    return RenderWith(sz.x, sz.y, RGB(1, 2, 3), [&](wxDC& dc) { list->Render(dc); });
  }
  wxImage RenderBar() {
    const wxSize sz = list->scrollbar->GetClientSize();
    return RenderWith(sz.x, sz.y, RGB(1, 2, 3), [&](wxDC& dc) { list->scrollbar->Render(dc); });
  }
  // Where the thumb starts in the bar, -1 when it is not drawn.
  static int ThumbTopIn(const wxImage& bar) {
    for (int y = 0; y < bar.GetHeight(); ++y)
      if (PixelAt(bar, 5, y) == RGB(200, 206, 220)) return y;  // the thumb's outline
    return -1;
  }

  FakeView view;
  std::unique_ptr<ResourceLibrary> library;
  std::unique_ptr<ResStorage> storage;
  CSkinListCtrl* list = nullptr;
};

TEST_F(SkinList, SetupPutsTheScrollBarBesideTheList) {
  EXPECT_EQ(list->GetRect(), wxRect(10, 10, 416, 256));
  ASSERT_TRUE(list->scrollbar);
  EXPECT_EQ(list->scrollbar->GetParent(), view.panel);
  EXPECT_EQ(list->scrollbar->GetRect(), wxRect(426, 10, 12, 256));
  EXPECT_EQ(list->header.GetRect(), wxRect(0, 0, 416, 22));
  list->Show(false);
  EXPECT_FALSE(list->scrollbar->IsShown());
  list->Show(true);
  EXPECT_TRUE(list->scrollbar->IsShown());
}

TEST_F(SkinList, ThumbOnlyWhenRowsDoNotFitAndNeverOffTheTrack) {
  AddRows(3);
  list->scrollbar->UpdateThumb();
  EXPECT_EQ(list->GetScrollLimit(), 0);
  wxImage bar = RenderBar();
  EXPECT_EQ(ThumbTopIn(bar), -1);
  EXPECT_EQ(PixelAt(bar, 5, 100), RGB(0x4A, 0x52, 0x6B));  // the span image over the track

  AddRows(60);
  const int limit = list->GetScrollLimit();
  ASSERT_GT(limit, 0);
  EXPECT_EQ(ThumbTopIn(RenderBar()), 16);  // below the top image and the up arrow

  // A drag far below the bar: the thumb stops at the end of the track, the list at its limit.
  CSkinVerticleScrollbar& sb = *list->scrollbar;
  sb.ButtonDown(5, sb.thumb_top + 5);
  EXPECT_TRUE(sb.thumb_pressed);
  sb.MouseMove(5, 5000);
  Pump();
  EXPECT_EQ(sb.thumb_top, 256 - 12 - 30);
  EXPECT_EQ(list->GetTopRow(), limit);
  sb.MouseMove(5, -5000);
  Pump();
  EXPECT_EQ(sb.thumb_top, 16);
  EXPECT_EQ(list->GetTopRow(), 0);
  sb.ButtonUp(5, -5000);
  EXPECT_FALSE(sb.thumb_pressed);
  EXPECT_EQ(list->GetTopRow(), 0);  // the end of a drag pages nowhere
}

TEST_F(SkinList, ArrowsScrollALineAndTheTrackAPage) {
  AddRows(60);
  CSkinVerticleScrollbar& sb = *list->scrollbar;
  const int page = list->RowsPerPage();
  sb.ButtonDown(5, 250);
  sb.ButtonUp(5, 250);
  EXPECT_EQ(list->GetTopRow(), 1);
  sb.ButtonDown(5, 250);
  sb.ButtonUp(5, 100);  // an arrow press released elsewhere scrolls nothing
  EXPECT_EQ(list->GetTopRow(), 1);
  sb.ButtonDown(5, 200);
  sb.ButtonUp(5, 200);
  EXPECT_EQ(list->GetTopRow(), 1 + page);
  sb.ButtonDown(5, 8);
  sb.ButtonUp(5, 8);
  EXPECT_EQ(list->GetTopRow(), page);
  const int above_thumb = sb.thumb_top - 1;
  ASSERT_GT(above_thumb, 16);
  sb.ButtonDown(5, above_thumb);
  sb.ButtonUp(5, above_thumb);
  EXPECT_EQ(list->GetTopRow(), 0);  // track above the thumb: a page up
}

TEST_F(SkinList, HeldArrowRepeatsAfterTheDelay) {
  AddRows(60);
  CSkinVerticleScrollbar& sb = *list->scrollbar;
  sb.ButtonDown(5, 250);
  sb.OnArrowTimer();  // the 250 ms delay ends: the 50 ms repeat takes over
  EXPECT_EQ(list->GetTopRow(), 0);
  sb.OnArrowTimer();
  sb.OnArrowTimer();
  EXPECT_EQ(list->GetTopRow(), 2);
  sb.ButtonUp(5, 250);
  EXPECT_EQ(list->GetTopRow(), 3);  // and the release over the arrow
}

TEST_F(SkinList, SelectedColoursWinOverThePlayingRow) {
  AddRows(5);
  list->SetColours(0x2C2630, 0xDEDEDE);
  list->Select(1);
  list->Select(2);
  view.highlight = 2;  // selected and playing
  wxImage img = RenderList();
  auto back_of = [&](int row) {
    const wxRect r = list->RowRect(row);
    return PixelAt(img, 3, r.y + 2);
  };
  EXPECT_EQ(back_of(0), kListBackground);
  EXPECT_EQ(back_of(1), kSelectedBack);
  EXPECT_EQ(back_of(2), kSelectedBack);
  list->Select(2, false);
  img = RenderList();
  EXPECT_EQ(back_of(2), kPlayingBack);
  view.highlight = -1;
  img = RenderList();
  EXPECT_EQ(back_of(2), kListBackground);
}

TEST_F(SkinList, HeaderImagesAndNoColumnTracking) {
  const wxImage header =
      RenderWith(416, 22, RGB(1, 2, 3), [&](wxDC& dc) { list->header.Render(dc); });
  // Each column ends with the end image: its light line two pixels in from the right edge.
  for (int right : {100, 300, 404}) EXPECT_EQ(PixelAt(header, right - 2, 10), RGB(120, 114, 128));
  // Past the last column the span image fills the header.
  EXPECT_NE(PixelAt(header, 410, 10), kListBackground);

  // The pointer drags the divider after "Type" 60 pixels to the right, then double-clicks
  // it: the widths stay. What the header got shows that the pointer really was there.
  std::vector<std::pair<wxEventType, int>> got;
  auto record = [&got](wxMouseEvent& e) {
    got.push_back({e.GetEventType(), e.GetX()});
    e.Skip();
  };
  list->header.Bind(wxEVT_LEFT_DOWN, record);
  list->header.Bind(wxEVT_MOTION, record);
  list->header.Bind(wxEVT_LEFT_UP, record);
  list->header.Bind(wxEVT_LEFT_DCLICK, record);
  ASSERT_TRUE(PumpUntil([&] { return list->header.IsShownOnScreen(); }));
  const wxPoint divider = list->header.ClientToScreen(wxPoint(100, 10));
  const auto x = [](int v) { return std::to_string(v); };
  auto seen = [&](wxEventType type, int at) {
    return std::find(got.begin(), got.end(), std::make_pair(type, at)) != got.end();
  };
  // One step at a time, each once the header has had the one before.
  auto xdo = [&](const std::string& what, wxEventType type, int at) {
    const std::string cmd = "xdotool " + what;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    EXPECT_TRUE(PumpUntil([&] { return seen(type, at); })) << cmd;
  };
  const std::string y = " " + x(divider.y);
  xdo("mousemove " + x(divider.x) + y + " mousedown 1", wxEVT_LEFT_DOWN, 100);
  xdo("mousemove " + x(divider.x + 30) + y, wxEVT_MOTION, 130);
  xdo("mousemove " + x(divider.x + 60) + y, wxEVT_MOTION, 160);
  xdo("mouseup 1", wxEVT_LEFT_UP, 160);
  Pump();
  EXPECT_EQ(list->GetColumnWidth(1), 100);
  EXPECT_EQ(list->GetColumnWidth(2), 200);
  xdo("mousemove " + x(divider.x) + y + " click --repeat 2 --delay 50 1", wxEVT_LEFT_DCLICK, 100);
  Pump();
  EXPECT_EQ(list->GetColumnWidth(1), 100);
  EXPECT_EQ(list->GetColumnWidth(2), 200);
  EXPECT_EQ(list->GetColumnWidth(3), 104);
}

TEST_F(SkinList, HeaderRightClickAsksTheViewForTheFilterMenu) {
  wxMouseEvent e(wxEVT_RIGHT_DOWN);
  e.SetPosition(wxPoint(40, 7));
  list->header.GetEventHandler()->ProcessEvent(e);
  ASSERT_TRUE(PumpUntil([&] { return !view.messages.empty(); }));
  const wxPoint screen = list->header.ClientToScreen(wxPoint(40, 7));
  EXPECT_EQ(view.messages[0].number, WM_PLAYLIST_FILTER_MENU);
  EXPECT_EQ(view.messages[0].lparam, PackScreenPoint(screen.x, screen.y));
}

TEST_F(SkinList, CtrlASelectsEveryRowOnlyWhenThereAreRows) {
  auto ctrl_a = [&] {
    wxKeyEvent e(wxEVT_CHAR);
    e.m_keyCode = 1;
    e.m_controlDown = true;
    list->GetEventHandler()->ProcessEvent(e);
  };
  ctrl_a();
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_EQ(list->GetSelectedCount(), 0);
  AddRows(4);
  ctrl_a();
  EXPECT_EQ(list->GetSelectedCount(), 4);
}

TEST_F(SkinList, WheelMovesTheSelectionLikeTheArrowKeys) {
  AddRows(10);
  list->HandleKey(WXK_DOWN, false, false);  // focus and select row 0
  list->HandleWheel(-120);                  // towards the user: down
  EXPECT_TRUE(list->IsSelected(1));
  EXPECT_EQ(list->GetSelectedCount(), 1);
  list->HandleWheel(120);
  EXPECT_TRUE(list->IsSelected(0));
  list->HandleKey(WXK_END, true, false);  // Shift extends
  EXPECT_EQ(list->GetSelectedCount(), 10);
}

TEST_F(SkinList, DoubleClickReportsTheRowOrNone) {
  AddRows(3);
  std::vector<long> activated;
  list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [&](wxListEvent& e) { activated.push_back(e.GetIndex()); });
  auto dclick = [&](int y) {
    wxMouseEvent e(wxEVT_LEFT_DCLICK);
    e.SetPosition(wxPoint(50, y));
    list->GetEventHandler()->ProcessEvent(e);
  };
  dclick(list->RowRect(1).y + 3);
  dclick(list->RowRect(2).y + list->RowHeight() + 5);  // below the last row
  dclick(5);                                           // on the header strip
  EXPECT_EQ(activated, (std::vector<long>{1, -1, -1}));
}

TEST_F(SkinList, GroupRowsAreABandAcrossTheColumns) {
  AddRows(4);
  list->SetColours(0x2C2630, 0xDEDEDE);
  list->SetItemText(1, 1, "Drive 1");
  list->SetItemText(1, 2, "2024-05-17 17:42 - 17:45");
  list->SetItemText(1, 3, "1.1 km");
  ASSERT_TRUE(list->SetItemGroup(1));
  EXPECT_FALSE(list->SetItemGroup(9));
  EXPECT_TRUE(list->IsGroupRow(1));
  EXPECT_FALSE(list->IsGroupRow(0));
  view.highlight = -1;
  wxImage img = RenderList();
  const wxRect band = list->RowRect(1), plain = list->RowRect(2);
  EXPECT_EQ(PixelAt(img, 3, band.y + 2), kGroupBack);
  EXPECT_EQ(PixelAt(img, 3, plain.y + 2), kListBackground);
  // The column lines stop at the band (column 1 ends at x 99) and go on below it.
  EXPECT_EQ(PixelAt(img, 99, plain.y + 5), kGridLine);
  EXPECT_NE(PixelAt(img, 99, band.y + 5), kGridLine);
  // Its text runs from the left over the first column's end: text pixels on both sides.
  auto text_pixels = [&](int from, int to) {
    int n = 0;
    for (int x = from; x < to; ++x)
      for (int y = band.y + 2; y < band.y + band.height - 2; ++y)
        n += PixelAt(img, x, y) == kGroupText;
    return n;
  };
  EXPECT_GT(text_pixels(0, 99), 0);
  EXPECT_GT(text_pixels(100, 300), 0);
  // Selected, a group row shows the selected colours like any row.
  list->Select(1);
  img = RenderList();
  EXPECT_EQ(PixelAt(img, 3, band.y + 2), kSelectedBack);
}

TEST_F(SkinList, FocusMovesAreReported) {
  AddRows(3);
  std::vector<long> focused;
  list->Bind(wxEVT_LIST_ITEM_FOCUSED, [&](wxListEvent& e) { focused.push_back(e.GetIndex()); });
  list->HandleKey(WXK_DOWN, false, false);
  list->HandleKey(WXK_DOWN, false, false);
  list->HandleKey(WXK_END, false, false);
  wxMouseEvent click(wxEVT_LEFT_DOWN);
  click.SetPosition(wxPoint(50, list->RowRect(0).y + 3));
  list->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(focused, (std::vector<long>{0, 1, 2, 0}));
}

}  // namespace
