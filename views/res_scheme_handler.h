#pragma once
// Serves one scheme's addresses to the map window's browser from what `files` finds. Part of
// the browser module: the program finds the files, the module hands them to the engine.
#include <wx/webview.h>

#include <vector>

#include "views/map_browser.h"

namespace kavrin {

class ResSchemeHandler : public wxWebViewHandler {
 public:
  using Files = decltype(MapBrowserSetup::files);
  ResSchemeHandler(const wxString& scheme, Files files);
  ~ResSchemeHandler() override;
  ResSchemeHandler(const ResSchemeHandler&) = delete;
  ResSchemeHandler& operator=(const ResSchemeHandler&) = delete;

  // The browser reads the file at once and never frees it: the handler keeps every file it
  // hands out and frees the earlier ones on the next call and the rest when it goes. A file
  // the browser does free is forgotten by the handler first.
  wxFSFile* GetFile(const wxString& uri) override;
  // Files handed out and not freed yet.
  std::size_t OutstandingFiles() const { return outstanding_.size(); }

 private:
  class OwnedFile;
  wxFSFile* Keep(wxInputStream* stream, const wxString& uri, const std::string& mime);
  void Forget(wxFSFile* file);
  void FreeOutstanding();

  Files files_;
  std::vector<wxFSFile*> outstanding_;
};

}  // namespace kavrin
