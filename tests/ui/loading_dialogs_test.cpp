// The loading dialogs: the work of each mode on the timer, closing by themselves, and the
// animation going on while the work blocks the UI thread.
#include "views/loading_dialogs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "library/work_progress.h"
#include "platform/embedded.h"
#include "skin/base_wnd.h"
#include "skin/skin_list_ctrl.h"
#include "tests/skin/wx_test_util.h"
#include "tests/ui/ui_test_skin.h"
#include "tests/ui/ui_test_view.h"
#include "tests/ui/x_pixels.h"

using namespace kavrin;
using namespace kavrin::test;
namespace fs = std::filesystem;

namespace {

TEST(FileLoading, FolderModeRunsOnTheTimerAndClosesItself) {
  struct Case {
    // What the view answers when asked to open the folder: 1 ends the work there, 0 makes the
    // dialog go on to the files and the list.
    int open_result;
    std::vector<std::string> calls;
  } cases[] = {
      {1, {"OpenFolder /card"}},
      // Not a recorder root: its files are still read and the list refilled.
      {0, {"OpenFolder /card", "AddFolderFiles /card", "RefreshPlaylist"}},
  };
  for (const Case& c : cases) {
    FakeView view;
    view.open_folder_result = c.open_result;
    wxString text_during_work;
    bool shown_during_work = false;
    CFileLoading dlg(view.frame);
    // The hook runs while the modal loop is active, the only time the label and visibility can be
    // seen as the user sees them. It stores them for the checks after ShowModal returns.
    view.work = [&] {
      text_during_work = dlg.FindWindow(IDC_LOADING_TEXT)->GetLabel();
      shown_during_work = dlg.IsShown();
    };
    dlg.view = &view;
    dlg.mode = LOAD_FOLDER;
    dlg.folder_path = "/card";
    // The clock starts just before the dialog is shown, so building it does not count towards the
    // wait. The limit of 450 ms leaves 50 ms of slack below the timer's half second.
    const auto t0 = std::chrono::steady_clock::now();
    // Nothing presses a button here, so returning at all shows that the dialog ended itself once
    // the work was over.
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    // The work waits for the half-second timer, so that the window is painted first.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(450));
    EXPECT_EQ(view.calls, c.calls);
    EXPECT_TRUE(shown_during_work);
    EXPECT_EQ(text_during_work.utf8_string(), "파일 로딩중입니다");
    EXPECT_EQ(dlg.GetTitle().utf8_string(), "파일 로딩 중입니다.");
    EXPECT_TRUE(dlg.work_done());
  }
}

// A long scan tells its count and the file it repairs on the window's line while it works.
TEST(FileLoading, LineShowsTheScanCountAndTheRepair) {
  FakeView view;
  std::vector<std::string> lines;
  CFileLoading dlg(view.frame);
  auto line = [&] { lines.push_back(dlg.FindWindow(IDC_LOADING_TEXT)->GetLabel().utf8_string()); };
  view.work = [&] {
    line();
    ReportScanFiles(0, 2400);
    line();
    ReportScanFiles(1, 2400);  // within a tenth of a second of the last: not yet
    line();
    ReportRepair("/card/NORMAL/2017_0125_103000_NOR_EXIT.AVI", 0, 4000);
    line();
    ReportRepair("", 0, 0);
    ReportScanFiles(2400, 2400);  // the last count is always shown
    line();
  };
  dlg.view = &view;
  dlg.mode = LOAD_FOLDER;
  dlg.folder_path = "/card";
  EXPECT_EQ(dlg.ShowModal(), wxID_OK);
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "파일 로딩중입니다", "파일 로딩중입니다 0/2400", "파일 로딩중입니다 0/2400",
                "복구 중: 2017_0125_103000_NOR_EXIT.AVI 0%", "파일 로딩중입니다 2400/2400"}));
  // Reports after the window's work reach nobody.
  ReportScanFiles(5, 9);
  EXPECT_EQ(dlg.FindWindow(IDC_LOADING_TEXT)->GetLabel().utf8_string(),
            "파일 로딩중입니다 2400/2400");
}

TEST(FileLoading, WorkOfEachMode) {
  const fs::path dir = ProcessTempDir("loading_modes");
  fs::create_directories(dir / "folder");
  std::ofstream(dir / "file.AVI") << "x";
  const std::vector<std::string> drop = {(dir / "file.AVI").string(), (dir / "missing").string(),
                                         (dir / "folder").string()};
  struct Case {
    int mode;
    std::vector<std::string> calls;
    std::vector<std::uint32_t> messages;
  } cases[] = {
      {LOAD_DIALOG_FILES, {"AddDialogFiles none"}, {}},
      {LOAD_DROP_SENSOR, {}, {WM_ADD_FILE_PATH, WM_OPEN_FOLDER_PATH}},
      {LOAD_DROP_SKIN, {}, {WM_ADD_FILE_PATH, WM_OPEN_FOLDER_PATH}},
      {LOAD_DROP_LIST, {}, {WM_ADD_FILE_PATH, WM_OPEN_FOLDER_PATH}},
      {LOAD_DROP_PANE, {}, {WM_ADD_FILE_PATH, WM_OPEN_FOLDER_PATH}},
      {LOAD_NOTHING, {}, {}},
      {7, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    FakeView view;
    CBaseWnd::SetMainView(view.panel);
    CFileLoading dlg(view.frame);
    dlg.view = &view;
    dlg.mode = c.mode;
    dlg.drop_handle = drop;
    dlg.DoWork();
    EXPECT_EQ(view.calls, c.calls);
    std::vector<std::uint32_t> got;
    for (const auto& m : view.messages) got.push_back(m.number);
    EXPECT_EQ(got, c.messages);
  }
  CBaseWnd::SetMainView(nullptr);
}

TEST(FileLoading, AnimationGoesOnWhileTheWorkBlocks) {
  FakeView view;
  CFileLoading dlg(view.frame);
  std::uint64_t shown_at_start = 0, shown_at_end = 0;
  std::vector<unsigned long> early, late;
  view.work = [&] {
    // The UI thread is busy here; only the picture's own thread can draw.
    shown_at_start = dlg.picture.frames_shown();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    // The two reads are at least 370 ms apart, between four and five frames at 80 ms each. That is
    // well short of the twelve-frame cycle, so the animation cannot have come round to the same
    // picture.
    early = ScreenPixels(&dlg.picture);
    std::this_thread::sleep_for(std::chrono::milliseconds(370));
    late = ScreenPixels(&dlg.picture);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // The three sleeps add up to 1220 ms, the span over which the frames are counted.
    shown_at_end = dlg.picture.frames_shown();
  };
  dlg.view = &view;
  dlg.mode = LOAD_FOLDER;
  dlg.folder_path = "/card";
  EXPECT_EQ(dlg.ShowModal(), wxID_OK);
  EXPECT_EQ(dlg.picture.frame_count(), 12);
  // The end of the modal loop does not stop the animation; it runs until Stop, which also discards
  // the frames.
  EXPECT_TRUE(dlg.picture.animating());
  // 1.2 s at 80 ms a frame is fifteen frames; allow for a loaded machine.
  EXPECT_GE(shown_at_end - shown_at_start, 8u);
  // An empty read would differ from a filled one and let the next check pass without two pictures
  // to compare.
  ASSERT_FALSE(early.empty());
  EXPECT_NE(early, late);  // different frames on the screen
  dlg.picture.Stop();
  EXPECT_FALSE(dlg.picture.animating());
  EXPECT_EQ(dlg.picture.frame_count(), 0);
}

TEST(PictureEx, MissingOrBrokenPictureGivesNoAnimation) {
  FakeView view;
  CPictureEx picture;
  ASSERT_TRUE(picture.Create(view.panel, IDC_LOADING_PICTURE, wxRect(0, 0, 100, 100)));
  EXPECT_FALSE(picture.Load("GIF", 9999));
  // With nothing loaded, Draw reports failure and starts no animation.
  EXPECT_FALSE(picture.Draw());
  EXPECT_FALSE(picture.animating());
  // The signature is right, but only two bytes follow it where a GIF needs a full screen
  // descriptor, so recognising the signature is not enough to load.
  const unsigned char junk[] = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
  EXPECT_FALSE(picture.Load(std::span<const unsigned char>(junk, sizeof junk)));
  const auto gif = FindEmbedded("327.gif");
  ASSERT_FALSE(gif.empty());
  // The same control that refused two pictures now takes a good one, so a failed load leaves it
  // usable.
  EXPECT_TRUE(picture.Load("GIF", IDR_LOADING_GIF));
  EXPECT_EQ(picture.frame_count(), 12);
}

// The UI thread blocks right after Draw(), before its loop could send the requests that
// create the window; the thread, on a display connection of its own, must still draw.
TEST(PictureEx, AnimatesWhenTheUiThreadBlocksRightAfterDraw) {
  FakeView view;
  Pump(2);
  CPictureEx* picture = new CPictureEx;
  ASSERT_TRUE(picture->Create(view.panel, IDC_LOADING_PICTURE, wxRect(0, 0, 100, 100)));
  ASSERT_TRUE(picture->Load("GIF", IDR_LOADING_GIF));
  ASSERT_TRUE(picture->Draw());
  ASSERT_TRUE(picture->animating());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (picture->frames_shown() < 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(picture->frames_shown(), 3u);
  picture->Stop();
  picture->Destroy();
}

TEST(LoadingMsg, OkWhenTheSkinLoadedCancelWhenThereWasNone) {
  struct Case {
    bool with_skin;
    int result;
  } cases[] = {{true, wxID_OK}, {false, wxID_CANCEL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.with_skin);
    auto entries = PlaylistSkinEntries();
    // Both language entries go, so the storage finds no skin whichever of them it tries.
    if (!c.with_skin) {
      entries.erase("skin/1042.xml");
      entries.erase("skin/1033.xml");
    }
    auto library = MakeLibrary(entries, "loading_msg_test");
    ASSERT_TRUE(library);
    // The storage works on a plain pointer to the library, so the library is declared first and
    // destroyed last.
    ResStorage storage(library.get(), LANG_KOREAN);
    LoadingMsgDlg dlg(nullptr, &storage);
    // Checked before ShowModal: building the dialog does not start the loading, and the label
    // changes only during the modal run.
    EXPECT_EQ(dlg.FindWindow(IDC_LOADING_PROGRESS)->GetLabel(), "Waiting...");
    ASSERT_TRUE(dlg.FindWindow(IDB_LOADING_BANNER));
    EXPECT_EQ(dlg.FindWindow(IDB_LOADING_BANNER)->GetSize(), LoadingBanner().GetSize());
    EXPECT_EQ(dlg.ShowModal(), c.result);
    // The label changes in the failing case too, since it announces the attempt and not its
    // outcome.
    EXPECT_EQ(dlg.FindWindow(IDC_LOADING_PROGRESS)->GetLabel(),
              "Loading the configuration file...");
    EXPECT_EQ(storage.loaded(), c.with_skin);
  }
}

}  // namespace

namespace {

TEST(FileLoading, DropsGoThroughTheLoadingWindow) {
  const fs::path dir = ProcessTempDir("loading_drop");
  fs::create_directories(dir / "folder");
  FakeView view;
  CBaseWnd::SetMainView(view.panel);
  InstallLoadingDropHandlers(view.frame, &view);
  // A drop on a skinned window: the loading window opens once the drop is over and hands
  // the folder to the view on its timer.
  CBaseWnd::HandleDrop({(dir / "folder").string()});
  EXPECT_TRUE(view.messages.empty());
  ASSERT_TRUE(PumpUntil([&] { return !view.messages.empty(); }));
  EXPECT_EQ(view.messages[0].number, WM_OPEN_FOLDER_PATH);
  CBaseWnd::SetDropHandler(nullptr);
  CSkinListCtrl::SetDropHandler(nullptr);
  CBaseWnd::SetMainView(nullptr);
}

}  // namespace
