// The kavrin executable: prepares Xlib for threads and GDK for X11, then runs the application.
#include <X11/Xlib.h>
#include <wx/app.h>

#include <cstdlib>

#include "platform/log.h"
#include "shell/program_resources.h"
#include "shell/shell_texts.h"
#include "shell/tolvik_viewer_app.h"

wxIMPLEMENT_APP_NO_MAIN(kavrin::CTolvikViewerApp);

int main(int argc, char** argv) {
  // Engine threads talk to X through SDL while the toolkit does on the UI thread.
  if (!XInitThreads()) {
    kavrin::LogErrorf("%s\n", kavrin::ProgramString(kavrin::IDS_OLE_INIT_FAILED).c_str());
    return 1;
  }
  // The video panes need X11 windows.
  setenv("GDK_BACKEND", "x11", 1);
  // The map page is a small flat page: painted without the browser's accelerated compositing
  // its process holds some 70-90 MiB less and paints a position a second for less CPU. Left
  // as the user set it when set.
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  const int rc = wxEntry(argc, argv);
  const int declined = kavrin::CTolvikViewerApp::DeclinedExitCode();
  if (declined >= 0) return declined;
  return rc == 0 ? 0 : 1;
}
