#include "shell/tolvik_viewer_app.h"

#include <gtk/gtk.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/utils.h>

#include <clocale>
#include <vector>

#include "library/string_ids.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "platform/single_instance.h"
#include "platform/window_titles.h"
#include "platform/wx_log.h"
#include "shell/main_frame.h"
#include "shell/shell_shared.h"
#include "shell/shell_texts.h"
#include "shell/startup.h"
#include "skin/resource_library.h"
#include "skin/skin_description.h"
#include "views/map_settings.h"

namespace kavrin {

namespace {

int g_declined_exit_code = -1;

// Failed checks inside wx would otherwise open a modal box, which hangs a headless run.
void AssertToStderr(const wxString& file, int line, const wxString& func, const wxString& cond,
                    const wxString& msg) {
  LogErrorf("%s:%d: %s: assertion \"%s\" failed: %s\n", file.utf8_str().data(), line,
            func.utf8_str().data(), cond.utf8_str().data(), msg.utf8_str().data());
}

CMainFrame* FindFrameTitled(const std::string& title) {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* frame = dynamic_cast<CMainFrame*>(w);
        frame && !frame->IsBeingDeleted() && frame->GetTitle().utf8_string() == title)
      return frame;
  return nullptr;
}

// The toolkit's own windows (file, folder, print and message dialogs, menus, tool tips) in
// the dark variant of the theme, next to the dark skin rather than white boxes on it. Set
// before the first window: widgets take their style when they are made.
void PreferDarkToolkitTheme() {
  if (GtkSettings* settings = gtk_settings_get_default())
    g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
}

}  // namespace

CTolvikViewerApp::CTolvikViewerApp() {
  // The user's locale for texts and collation; numbers stay in the "C" form, so that values
  // the program writes and reads back (settings, map scripts) mean the same everywhere.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  shell_shared.fullscreen_left = 0;
  shell_shared.fullscreen_top = 0;
  m_handedTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OpenHandedPaths(); });
}

CTolvikViewerApp::~CTolvikViewerApp() {
  m_instance.reset();
  shell_shared.resource_library = nullptr;
  m_resourceLibrary.reset();
}

int CTolvikViewerApp::DeclinedExitCode() { return g_declined_exit_code; }

bool CTolvikViewerApp::Decline(int exit_code) {
  g_declined_exit_code = exit_code;
  return false;
}

bool CTolvikViewerApp::OnInit() {
  RouteToolkitLog();
  wxSetAssertHandler(AssertToStderr);
  std::setlocale(LC_NUMERIC, "C");  // the toolkit's start may have set it from the user
  PreferDarkToolkitTheme();

  // The primary screen, for the main window's placement and the engine.
  const wxRect screen = wxDisplay(0u).GetGeometry();
  shell_shared.screen_width = screen.width;
  shell_shared.screen_height = screen.height;

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(argv[i].utf8_string());
  const bool uninstall = IsUninstallCommandLine(args);
  CommandLineOpen command_line = CommandLineTargets(args);
  if (!command_line.map_tile_file.empty()) SetMapTileFileOption(command_line.map_tile_file);

  m_instance = std::make_unique<SingleInstance>(kInstanceName);
  if (!m_instance->Acquire()) {
    if (!HandleRunningCopy(uninstall, command_line.paths)) return false;
  } else {
    if (uninstall) return Decline(0);  // nothing to close
    StartInstanceService();
  }

  SetVendorName(kInstanceName);
  SetAppName(kApplicationTitle);
  SetAppDisplayName(kApplicationTitle);

  std::string error;
  m_resourceLibrary = ResourceLibrary::LoadByName(kResourceLibraryName, &error);
  if (!m_resourceLibrary) {
    LogErrorf("kavrin: %s\n", error.c_str());
    ShowMessageBox(kTextLoadLibraryFailed);
    return Decline(1);
  }
  shell_shared.resource_library = m_resourceLibrary.get();

  auto* frame = new CMainFrame(std::move(command_line));
  if (!frame->LoadFrame(IDR_MAINFRAME)) {
    frame->Destroy();
    return Decline(1);
  }
  SetTopWindow(frame);
  frame->SetTitle(kMainWindowTitle);
  frame->Show();
  frame->Update();
  return true;
}

// A message of a start that ends before the window exists, in the user's language from the
// resource library; the fixed Korean text when the library or its string is missing.
std::string CTolvikViewerApp::StartUpText(int string_id, const char* fixed) {
  std::string error;
  const std::unique_ptr<ResourceLibrary> library =
      ResourceLibrary::LoadByName(kResourceLibraryName, &error);
  std::string text = library ? library->LoadString(string_id, UserUiLanguage()) : std::string();
  return text.empty() ? std::string(fixed) : text;
}

// Another process holds the lock. Returns false (having set the exit status) when this start
// ends here; true when it runs as if no other copy existed.
bool CTolvikViewerApp::HandleRunningCopy(bool uninstall, const std::vector<std::string>& paths) {
  const bool found = m_instance->Ask({InstanceRequest::kFind, kMainWindowTitle}) == true;
  const bool box_open =
      found && !uninstall && m_instance->Ask({InstanceRequest::kFind, kApplicationTitle}) == true;
  // Opened from a file manager while a copy runs: that copy opens the paths and comes to the
  // front, without a message about itself.
  if (found && !uninstall && !paths.empty() &&
      m_instance->Ask({InstanceRequest::kOpen, kMainWindowTitle, paths}) == true)
    return Decline(0);
  switch (DecideSecondStart(uninstall, found, box_open)) {
    case SecondStart::kStartNormally:
      return true;
    case SecondStart::kEnd:
      return Decline(0);
    case SecondStart::kCloseFirst:
      ShowMessageBox(StartUpText(IDS_START_UNINSTALL, kTextUninstall));
      m_instance->Ask({InstanceRequest::kClose, kMainWindowTitle});
      wxMilliSleep(200);
      return Decline(0);
    case SecondStart::kBeep:
      wxBell();
      return Decline(0);
    case SecondStart::kShowFirst:
      ShowMessageBox(StartUpText(IDS_START_ALREADY_RUNNING, kTextAlreadyRunning));
      m_instance->Ask({InstanceRequest::kShow, kMainWindowTitle});
      return Decline(0);
  }
  return Decline(1);
}

// Answers later starts. Runs on the service's thread: "find" reads the title board directly,
// closing and raising are handed to the UI thread.
void CTolvikViewerApp::StartInstanceService() {
  m_instance->StartServer([this](const InstanceRequest& request) {
    if (!HasWindowTitle(request.title)) return false;
    if (request.kind == InstanceRequest::kFind) return true;
    if (request.kind == InstanceRequest::kOpen) {
      CallAfter([this, paths = request.paths] {
        m_handedPaths.push_back(paths);
        OpenHandedPaths();
      });
      return true;
    }
    const std::string title = request.title;
    const bool close = request.kind == InstanceRequest::kClose;
    CallAfter([title, close] {
      CMainFrame* frame = FindFrameTitled(title);
      if (!frame) return;
      if (close) {
        frame->Close();
      } else {
        frame->ShowAndRaise();
      }
    });
    return true;
  });
}

void CTolvikViewerApp::OpenHandedPaths() {
  CMainFrame* frame = FindFrameTitled(kMainWindowTitle);
  if (!frame) {
    m_handedPaths.clear();
    return;
  }
  frame->ShowAndRaise();
  // Inside another window's modal loop the loading window would nest in it; wait for it to end.
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog && dialog->IsModal()) {
      if (!m_handedTimer.IsRunning()) m_handedTimer.StartOnce(200);
      return;
    }
  std::vector<std::vector<std::string>> pending;
  pending.swap(m_handedPaths);
  // Only the latest request counts: each opens a card of its own.
  if (!pending.empty()) frame->view().OpenCommandLine(CommandLineTargets(pending.back()));
}

int CTolvikViewerApp::OnExit() {
  m_handedTimer.Stop();
  if (m_instance) m_instance->StopServer();
  return wxApp::OnExit();
}

}  // namespace kavrin
