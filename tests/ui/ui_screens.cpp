// Puts the playlist (with a generated, scanned card) and the loading dialogs on the screen
// and saves screenshots of them with ImageMagick's import, for looking at.
//   xvfb-run -a -s "-screen 0 1600x900x24" ui_screens OUT_DIR
#include <wx/app.h>
#include <wx/image.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "library/data_dir.h"
#include "platform/wx_log.h"
#include "tests/fixtures/recorder_files.h"
#include "tests/skin/wx_test_util.h"
#include "tests/ui/ui_test_skin.h"
#include "tests/ui/ui_test_view.h"
#include "views/loading_dialogs.h"
#include "views/playlist_dlg.h"

using namespace kavrin;
namespace fs = std::filesystem;

namespace {

// Crops a shot of the whole root window to the window's screen rectangle, so it shows what is
// really on the screen there, and the window must already be shown and painted. A 440 x 300 window
// at (60, 40) gives the geometry 440x300+60+40, and +repage drops that offset from the saved
// image. std::system returns after import has exited, so the screen may change afterwards.
bool Capture(wxWindow* w, const fs::path& out) {
  const wxRect r = w->GetScreenRect();
  const std::string cmd = "import -window root -crop " + std::to_string(r.width) + "x" +
                          std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                          std::to_string(r.y) + " +repage '" + out.string() + "'";
  const bool ok = std::system(cmd.c_str()) == 0;
  std::printf("%s %s\n", ok ? "wrote" : "failed", out.c_str());
  return ok;
}

class ScreensApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

}  // namespace

// Leaves main to this file, which starts and ends the toolkit itself and never enters the main
// loop. Events are therefore handled just in the Pump calls and while a modal dialog runs.
wxIMPLEMENT_APP_NO_MAIN(ScreensApp);

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ui_screens OUT_DIR\n");
    return 2;
  }
  const fs::path out = argv[1];
  fs::create_directories(out);
  // Must come before wxEntryStart, because GTK picks its display backend when it is initialised.
  setenv("GDK_BACKEND", "x11", 1);
  setenv("KAVRIN_TEST_TMP", out.c_str(), 1);
  if (!wxEntryStart(argc, argv)) return 1;
  RouteToolkitLog();
  wxInitAllImageHandlers();
  wxTheApp->CallOnInit();
  // The block below ends before OnExit and wxEntryCleanup, so the library, the storage and the
  // dialogs are destroyed while the toolkit is still up.
  int rc = 0;
  {
    // The default skin as built into the resource library.
    std::string lib_error;
    auto library = ResourceLibrary::Open(KAVRIN_BUILT_LIBRARY, &lib_error);
    if (!library) {
      std::fprintf(stderr, "%s: %s\n", KAVRIN_BUILT_LIBRARY, lib_error.c_str());
      return 1;
    }
    ResStorage storage(library.get(), LANG_KOREAN);
    storage.LoadSkin();

    test::FakeView view;
    view.frame->SetSize(60, 40, 760, 300);
    view.panel->SetBackgroundColour(wxColour(40, 40, 46));

    std::string error;
    const fs::path card = out / "card";
    // A second run into the same directory starts from an empty card, with no recordings left from
    // the run before.
    fs::remove_all(card);
    if (!fixtures::WriteDemoCard(card.string(), &error)) {
      std::fprintf(stderr, "demo card: %s\n", error.c_str());
      return 1;
    }
    DataDirStruct data;
    data.string_loader = [&](int id, std::uint16_t lang) { return library->LoadString(id, lang); };
    data.ScanRecorderFolders(card.string());

    auto* playlist = new PlaylistDlg;
    playlist->Create(view.panel);
    playlist->view = &view;
    playlist->storage = &storage;
    playlist->library = library.get();
    playlist->language_id = LANG_KOREAN;
    playlist->BuildControls();
    data.FillPlaylist(playlist, KIND_ALL);
    const KindCounts c = data.CountKinds();
    playlist->SetKindCounts(c.normal, c.event, c.manual, c.parking);
    playlist->list->Select(1);
    view.highlight = 3;  // the row being played
    playlist->mode = kDockMode;
    playlist->PlaceAt(wxRect(wxPoint(0, 0), playlist->GetSize()));
    playlist->SlideIn();
    test::Pump(20);
    // Sleeping handles no events, so the second Pump is what delivers those that came due
    // meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    test::Pump(20);
    // A failed shot sets the exit code to 1 but does not stop the ones after it.
    rc |= !Capture(playlist, out / "playlist.png");

    // Enough rows to scroll: the card three times more, scrolled a little.
    for (int i = 0; i < 5; ++i) data.FillPlaylist(playlist, KIND_ALL);
    playlist->list->ScrollRows(7);
    test::Pump(20);
    rc |= !Capture(playlist, out / "playlist_scrolled.png");
    playlist->Hide();

    // The file loading window while the work blocks the UI thread: two moments.
    CFileLoading loading(view.frame);
    loading.view = &view;
    loading.mode = LOAD_FOLDER;
    loading.folder_path = card.string();
    // FakeView runs this inside OpenFolder, so it has to be set before ShowModal. No events are
    // pumped here, so each shot shows what the dialog had drawn by itself.
    view.work = [&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      rc |= !Capture(&loading, out / "file_loading_1.png");
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      rc |= !Capture(&loading, out / "file_loading_2.png");
    };
    loading.ShowModal();

    LoadingMsgDlg start(nullptr, &storage);
    start.Show();
    test::Pump(20);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    test::Pump(20);
    rc |= !Capture(&start, out / "loading_msg.png");
    start.Hide();
    playlist->Destroy();
    test::Pump();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return rc;
}
