// kavrin-skin-preview: composes every window of the skin into one PNG per window.
#include <wx/app.h>
#include <wx/image.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>

#include "platform/wx_log.h"
#include "skin/docking.h"
#include "skin/res_storage.h"
#include "skin/resource_library.h"
#include "skin/skin_preview.h"

namespace {
class PreviewApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};
}  // namespace

// main() below starts wxWidgets itself, so the macro supplies the application object without a
// main of its own.
wxIMPLEMENT_APP_NO_MAIN(PreviewApp);

int main(int argc, char** argv) {
  CLI::App cli("Composes each window of the skin from its components into PNG files");
  int language = 1033;
  std::string out = ".";
  std::string library_path;
  cli.add_option("--language", language, "skin language: 1033, 1041, 1042 or 1049");
  cli.add_option("--out", out, "folder for the PNG files")->required();
  double show = 0;
  cli.add_option("--show", show, "also show the docked windows on screen for this many seconds");
  cli.add_option("--library", library_path,
                 "resource library (default: KavrinRes.dll looked up as the program does)");
  // Returns from main on --help or a bad option, before the toolkit starts, so neither needs a
  // display.
  CLI11_PARSE(cli, argc, argv);

  // GTK reads this variable while it initialises, so it has to be set before wxEntryStart(); the 1
  // replaces a value from the user's environment.
  setenv("GDK_BACKEND", "x11", 1);
  // The toolkit sees the program name alone and never meets the options parsed above.
  int wx_argc = 1;
  char* wx_argv[] = {argv[0], nullptr};
  if (!wxEntryStart(wx_argc, wx_argv)) {
    std::fprintf(stderr, "kavrin-skin-preview: no display\n");
    return 1;
  }
  kavrin::RouteToolkitLog();
  wxInitAllImageHandlers();
  // The hidden frames of the composition come and go; that must not end the application.
  wxTheApp->SetExitOnFrameDelete(false);
  // The block that follows ends before wxEntryCleanup(), so the library and the skin built on it
  // are destroyed while the toolkit is still up.
  int rc = 0;
  {
    std::string error;
    auto library = library_path.empty()
                       ? kavrin::ResourceLibrary::LoadByName("KavrinRes.dll", &error)
                       : kavrin::ResourceLibrary::Open(library_path, &error);
    if (!library) {
      std::fprintf(stderr, "kavrin-skin-preview: %s\n", error.c_str());
      rc = 1;
    } else {
      kavrin::ResStorage skin(library.get(), language);
      skin.LoadSkin();
      if (!skin.loaded()) {
        std::fprintf(stderr, "kavrin-skin-preview: no skin description for language %d\n",
                     language);
        rc = 1;
      } else {
        std::filesystem::create_directories(out);
        // A failed image sets the exit code to 1 but does not stop the run, so the remaining
        // windows are still written. Paths of written files go to standard output, failures to
        // standard error.
        auto save = [&](const wxImage& img, const std::string& name) {
          const std::string path = (std::filesystem::path(out) / (name + ".png")).string();
          if (!img.IsOk() || !img.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG)) {
            std::fprintf(stderr, "kavrin-skin-preview: cannot write %s\n", path.c_str());
            rc = 1;
          } else {
            std::printf("%s\n", path.c_str());
          }
        };
        for (const auto& w : kavrin::SkinWindows())
          save(kavrin::ComposeSkinWindow(skin, w, library.get(), skin.language), w.name);
        save(kavrin::ComposeDocked(skin, library.get(), skin.language), "docked");
        if (show > 0) {
          // Live controls at their docked places, painted by their own paint handlers.
          const wxRect main = skin.GetComponentWxRect(kavrin::SkinWindows().front().window);
          std::vector<wxFrame*> frames;
          for (const auto& w : kavrin::SkinWindows()) {
            // A negative alignment means not docked; the main window is exempt because the others
            // are placed against it.
            if (w.name != "main" && w.align < 0) continue;
            const wxRect r = skin.GetComponentWxRect(w.window);
            // The main window sits at the origin, so its size alone gives the owner rectangle.
            // With a main window 300 high, each docked window gets y = 300, and its alignment and
            // width decide x.
            const kavrin::Rect owner{0, 0, main.width, main.height};
            const wxPoint at =
                w.name == "main" ? wxPoint(0, 0)
                                 : wxPoint(kavrin::AlignedX(w.align, owner, r.width), main.height);
            frames.push_back(kavrin::ShowSkinWindow(skin, w, library.get(), skin.language, at));
          }
          // Fractions of a second count: 2.5 gives 2500 ms.
          const wxLongLong until = wxGetLocalTimeMillis() + static_cast<long>(show * 1000);
          while (wxGetLocalTimeMillis() < until) {
            // No event loop runs here, so yielding is what lets the frames paint and react; the
            // short sleep keeps the wait from using a whole processor core.
            wxTheApp->Yield(true);
            wxMilliSleep(10);
          }
          for (wxFrame* f : frames) f->Destroy();
        }
      }
    }
  }
  wxEntryCleanup();
  return rc;
}
