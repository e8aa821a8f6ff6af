#pragma once
// CTolvikViewerApp: starts the program as a single instance, serves the "uninstall" command
// line, loads the resource library and creates and shows the main frame.
#include <wx/app.h>
#include <wx/timer.h>

#include <memory>
#include <string>
#include <vector>

namespace kavrin {

class ResourceLibrary;
class SingleInstance;

class CTolvikViewerApp : public wxApp {
 public:
  CTolvikViewerApp();
  ~CTolvikViewerApp() override;

  // The start-up sequence; false ends the program with DeclinedExitCode().
  bool OnInit() override;
  int OnExit() override;

  // The exit status of a start that ended in OnInit: 0 when another copy took over or there
  // was nothing to do, 1 when the start failed; -1 when OnInit did not decline.
  static int DeclinedExitCode();

 private:
  bool Decline(int exit_code);
  bool HandleRunningCopy(bool uninstall, const std::vector<std::string>& paths);
  static std::string StartUpText(int string_id, const char* fixed);
  void StartInstanceService();
  void OpenHandedPaths();

  // Paths a later start handed over, opened once no modal window (a loading window, a
  // message box) runs its own loop.
  std::vector<std::vector<std::string>> m_handedPaths;
  wxTimer m_handedTimer;

  std::unique_ptr<SingleInstance> m_instance;
  std::unique_ptr<ResourceLibrary> m_resourceLibrary;
};

}  // namespace kavrin

wxDECLARE_APP(kavrin::CTolvikViewerApp);
