// The playlist window built from a skin, filled from a scanned generated card.
#include "views/playlist_dlg.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>

#include <filesystem>

#include "library/data_dir.h"
#include "tests/fixtures/recorder_files.h"
#include "tests/skin/wx_test_util.h"
#include "tests/ui/ui_test_skin.h"
#include "tests/ui/ui_test_view.h"
#include "views/playlist_rules.h"

using namespace kavrin;
using namespace kavrin::test;
namespace fs = std::filesystem;

namespace {

// Gives each test a playlist window built from a test skin. The view is a fake that records calls
// and messages, which is how the tests see what a key, click or button led to.
struct Playlist : ::testing::Test {
  void SetUp() override {
    library = MakeLibrary(PlaylistSkinEntries(), "playlist_test");
    ASSERT_TRUE(library);
    storage = std::make_unique<ResStorage>(library.get(), LANG_KOREAN);
    storage->LoadSkin();
    dlg = new PlaylistDlg;
    ASSERT_TRUE(dlg->Create(view.panel));
    dlg->view = &view;
    dlg->storage = storage.get();
    dlg->library = library.get();
    dlg->language_id = LANG_KOREAN;
    // Runs after the skin is loaded and the view, storage, library and language are set, since the
    // controls take their places and texts from these.
    dlg->BuildControls();
    dlg->Move(100, 340);
    dlg->Show();
    PumpUntil([&] { return dlg->IsShownOnScreen(); });
  }
  void TearDown() override {
    dlg->Destroy();
    // Destroy may only queue the deletion. Pumping here lets it happen while the view, storage and
    // library the window points to still exist.
    Pump();
  }
  // Hands the event straight to the list's handler, so no keyboard focus is needed and the
  // handlers have run when this returns.
  void Key(wxEventType type, int code, bool ctrl = false, bool alt = false) {
    wxKeyEvent e(type);
    e.m_keyCode = code;
    e.m_controlDown = ctrl;
    e.m_altDown = alt;
    e.SetEventObject(dlg->list);
    dlg->list->GetEventHandler()->ProcessEvent(e);
  }
  // Sends the dialog the event a click would end in; the button's own mouse handling is not
  // exercised.
  void Command(CButtonEx* button) {
    wxCommandEvent e(wxEVT_BUTTON, button->GetId());
    e.SetEventObject(button);
    dlg->GetEventHandler()->ProcessEvent(e);
  }

  FakeView view;
  // Declared before storage, which holds a plain pointer to it: members are destroyed in reverse
  // order, so the storage goes first.
  std::unique_ptr<ResourceLibrary> library;
  std::unique_ptr<ResStorage> storage;
  PlaylistDlg* dlg = nullptr;
};

TEST_F(Playlist, BuildsItsControlsFromTheSkin) {
  EXPECT_EQ(dlg->GetSize(), wxSize(440, 300));
  EXPECT_EQ(dlg->owner, view.frame);
  EXPECT_EQ(dlg->alignment, ALIGN_CENTRE);
  ASSERT_TRUE(dlg->list);
  EXPECT_EQ(dlg->list->GetId(), IDC_PLAYLIST_LIST);
  EXPECT_EQ(dlg->list->GetRect(), wxRect(6, 6, 416, 256));  // the scroll bar takes 12
  // The scroll bar starts where the list ends, 6 + 416 = 422, and ends at 434, which leaves the
  // left margin of 6 on the right of the 440 pixels too.
  EXPECT_EQ(dlg->list->scrollbar->GetRect(), wxRect(422, 6, 12, 256));
  EXPECT_EQ(dlg->bar->GetRect(), wxRect(0, 268, 440, 32));
  EXPECT_EQ(dlg->add_button->GetParent(), dlg->bar);
  // Counted from the bar, the button's parent: y 5 here is 268 + 5 = 273 in the window.
  EXPECT_EQ(dlg->add_button->GetRect(), wxRect(8, 5, 22, 22));
  EXPECT_EQ(dlg->close_button->GetRect(), wxRect(410, 5, 22, 22));
  EXPECT_EQ(dlg->delete_button->GetToolTipText(), wxString::FromUTF8("목록에서 삭제"));

  struct Column {
    const char* heading;
    int width;
  } columns[] = {{"", 0}, {"종류", 100}, {"녹화 일시", 200}, {"길이", 120}};
  ASSERT_EQ(dlg->list->GetColumnCount(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(dlg->list->GetColumnHeading(i), columns[i].heading);
    EXPECT_EQ(dlg->list->GetColumnWidth(i), columns[i].width);
    // Column 0 has no width, so its alignment never shows.
    if (i) {
      EXPECT_EQ(dlg->list->GetColumnAlign(i), COLUMN_CENTRE);
    }
  }
  EXPECT_EQ(dlg->counts->GetLabel().utf8_string(), "상시: 0  이벤트: 0  수동: 0  주차: 0");
}

TEST_F(Playlist, RowsOfAScannedCardAndTheirKeys) {
  const fs::path root = ProcessTempDir("playlist_test_card");
  // ProcessTempDir keeps what a folder holds, and process ids come round again; leftover clips
  // would upset the exact rows expected below.
  fs::remove_all(root);
  std::string error;
  ASSERT_TRUE(fixtures::CopyDemoCard(root.string(), &error)) << error;
  DataDirStruct data;
  data.string_loader = [&](int id, std::uint16_t lang) { return library->LoadString(id, lang); };
  ASSERT_EQ(data.ScanRecorderFolders(root.string()), 1);
  ASSERT_EQ(data.FillPlaylist(dlg, KIND_ALL), 1);
  const KindCounts c = data.CountKinds();
  dlg->SetKindCounts(c.normal, c.event, c.manual, c.parking);

  // Fatal, because the loops below index the rows by the number of clips.
  ASSERT_EQ(dlg->list->GetItemCount(), data.clip_count());
  std::vector<std::string> rows;
  for (int r = 0; r < dlg->list->GetItemCount(); ++r)
    rows.push_back(dlg->list->GetItemText(r, 1) + " " + dlg->list->GetItemText(r, 2) + " " +
                   dlg->list->GetItemText(r, 3));
  // Rows stand in order of recording time with the kinds mixed: the manual clip of 17:42:40 falls
  // between a normal one and an event.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "상시 2024-05-17 17:42:10 01:00",
                      "수동 2024-05-17 17:42:40 00:30",
                      "이벤트 2024-05-17 17:43:10 01:00",
                      "상시 2024-05-17 17:44:10 00:52",
                      "주차 2024-05-17 19:59:10 01:00",
                      "이벤트 2024-05-17 20:00:10 01:00",
                  }));
  // Row data is the library's own key string.
  int r = 0;
  for (const auto& [key, rec] : data.clips()) {
    // Compares addresses, not texts: a copy of the key would fail even with equal characters.
    EXPECT_EQ(dlg->ItemKey(r), &key);
    EXPECT_EQ(dlg->list->GetItemText(r, 0), dlg->list->GetItemText(r, 1));
    ++r;
  }
  EXPECT_EQ(dlg->counts->GetLabel().utf8_string(), "상시: 2  이벤트: 2  수동: 1  주차: 1");

  // Double clicks: a row plays, empty space below the last row does nothing.
  auto dclick = [&](int y) {
    wxMouseEvent e(wxEVT_LEFT_DCLICK);
    e.SetPosition(wxPoint(80, y));
    dlg->list->GetEventHandler()->ProcessEvent(e);
  };
  // Rows count from 0, so this lands in the third row, and the next click 20 pixels under row 5,
  // the last of six.
  dclick(dlg->list->RowRect(2).y + 4);
  dclick(dlg->list->RowRect(5).GetBottom() + 20);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"PlayItem 2"}));
}

TEST_F(Playlist, KeysNeverCloseTheWindow) {
  for (int code : {WXK_RETURN, WXK_ESCAPE, WXK_SPACE, WXK_NUMPAD_ENTER}) {
    SCOPED_TRACE(code);
    Key(wxEVT_CHAR_HOOK, code);
    // A handler could post a close instead of closing at once, so the queue is drained before the
    // window is checked.
    Pump();
    EXPECT_TRUE(dlg->IsShown());
  }
  Key(wxEVT_CHAR_HOOK, WXK_CANCEL, true);
  Pump();
  EXPECT_TRUE(dlg->IsShown());
  EXPECT_TRUE(view.calls.empty());
  // Pressing space leaves no message either, as play toggles on the release.
  EXPECT_TRUE(view.messages.empty());
}

TEST_F(Playlist, AltF4EndsTheProgram) {
  auto* main = new wxFrame(nullptr, wxID_ANY, "main");
  wxWindow* before = wxTheApp->GetTopWindow();
  // A frame of the test's own plays the main window, so that the key can close it without touching
  // the fixture's.
  wxTheApp->SetTopWindow(main);
  Key(wxEVT_CHAR_HOOK, WXK_F4, false, true);
  // Has to be checked before the pump below, which deletes the frame and leaves the pointer
  // dangling.
  EXPECT_TRUE(wxPendingDelete.Member(main));  // top-level windows go at the next idle time
  EXPECT_TRUE(dlg->IsShown());
  wxTheApp->SetTopWindow(before);
  Pump();
}

TEST_F(Playlist, SpaceReleasedTogglesPlay) {
  Key(wxEVT_KEY_UP, WXK_SPACE);
  Key(wxEVT_KEY_UP, 'A');
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].number, WM_TOGGLE_PLAY);
}

TEST_F(Playlist, DeleteKeyOnlyWithoutAFullScreenPane) {
  Key(wxEVT_CHAR_HOOK, WXK_DELETE);
  view.full_screen = true;
  Key(wxEVT_CHAR_HOOK, WXK_DELETE);
  // The calls add up over both presses, so a single entry shows that the second one was ignored.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"DeleteSelectedItems"}));
}

TEST_F(Playlist, BarButtons) {
  Command(dlg->delete_button);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"DeleteSelectedItems"}));
  Command(dlg->close_button);
  // The close button hides the window and does not destroy it, so it can still be asked here.
  EXPECT_FALSE(dlg->IsShown());
  EXPECT_EQ(view.calls.back(), "ShowPlaylistButton");
}

TEST_F(Playlist, BorderDragKeepsTheSkinWidthAndMinimumHeight) {
  const wxRect start = dlg->GetScreenRect();
  // Each drag starts from the size the one before left, so the order of the rows matters: 300 +
  // 120 = 420, then 420 - 300 = 120 is raised to 300, and the last gives 300 + 80 = 380.
  struct Drag {
    int hit, dx, dy;
    wxSize size;
  } drags[] = {
      {HIT_BOTTOM, 0, 120, {440, 420}},         // taller
      {HIT_BOTTOM, 0, -300, {440, 300}},        // up past the minimum: the skin's height
      {HIT_RIGHT, 150, 0, {440, 300}},          // sides change nothing in width
      {HIT_BOTTOM_RIGHT, -60, 80, {440, 380}},  //
  };
  for (const Drag& d : drags) {
    SCOPED_TRACE(testing::Message() << d.hit << " " << d.dy);
    const wxRect r = dlg->GetScreenRect();
    // GetRight and GetBottom name the last pixel inside, so 1 is added to reach the edge. With the
    // top at 340 and a height of 300 the lower edge is 640; a cursor at 760 then means a height of
    // 420.
    const wxPoint edge = d.hit == HIT_RIGHT ? wxPoint(r.GetRight() + 1, r.y + 10)
                                            : wxPoint(r.GetRight() + 1, r.GetBottom() + 1);
    dlg->BorderDown(d.hit);
    dlg->BorderMove(d.hit, edge + wxPoint(d.dx, d.dy));
    dlg->BorderUp(d.hit);
    Pump();
    EXPECT_EQ(dlg->GetSize(), d.size);
    // Only right and bottom borders are dragged, so the top left corner must stay put.
    EXPECT_EQ(dlg->GetScreenRect().GetLeft(), start.GetLeft());
    EXPECT_EQ(dlg->GetScreenRect().GetTop(), start.GetTop());
    // The list grows with the window, the bar stays at the bottom.
    EXPECT_EQ(dlg->list->GetSize().y, 256 + d.size.y - 300);
    // At a height of 420 the bar sits at 388 and the list, 376 high from y 6, ends at 382: the gap
    // of 6 between them is kept.
    EXPECT_EQ(dlg->bar->GetPosition().y, d.size.y - 32);
    // The band belongs to a drag in progress and has to be empty again after BorderUp.
    EXPECT_EQ(dlg->rubber_band, Rect{});
  }
}

}  // namespace
