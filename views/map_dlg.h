#pragma once
// The map window: the map page (resource 324) in a WebKitGTK browser, and the host side of
// its script bridge. A child window; the map frame (or a test frame) hosts it.
#include <wx/panel.h>
#include <wx/webview.h>

#include <functional>
#include <map>
#include <string>

#include "views/map_bridge.h"
#include "views/map_settings.h"

namespace kavrin {

class ResourceLibrary;

class MapDlg : public wxPanel, public MapBridge {
 public:
  // Size of dialog template 132, in dialog units.
  static constexpr int kTemplateWidth = 316;
  static constexpr int kTemplateHeight = 182;
  // Name of the page's channel to us (window.webkit.messageHandlers.<name>).
  static constexpr const char kHostChannel[] = "kavrinHost";

  // `library` (may be null) must outlive the window. Starts loading the page; with
  // `browser_later` the browser (some 140 ms to create) is made from the event loop, after
  // what the caller does next.
  MapDlg(wxWindow* parent, const ResourceLibrary* library, MapTileSettings tiles,
         wxWindowID id = wxID_ANY, bool browser_later = false);
  ~MapDlg() override;

  // Replaces the connection test (GIO's network monitor by default).
  void SetOnlineSource(std::function<bool()> online) { online_ = std::move(online); }
  // Replaces how links of the page open outside (the desktop's browser by default).
  void SetExternalOpener(std::function<void(const wxString&)> open) { open_ = std::move(open); }
  wxWebView* browser() const { return m_browser; }
  // The user agent the page and its tile requests carry.
  static wxString UserAgentFor(const wxString& engine_agent);
  // True once the page's map exists (scripts that draw on it can run), online or not.
  bool MapLoaded() {
    return m_pageReady && ElementValue("InitVal") == std::optional<std::string>("true");
  }
  // A click on a drive's route, with the clicked place.
  std::function<void(double latitude, double longitude)> on_route_click;
  // Scripts sent to the page that failed there (results arrive after the call returned).
  int ScriptErrors() const { return script_errors_; }
  // Scripts sent whose result has not arrived yet.
  int ScriptsInFlight() const { return scripts_in_flight_; }
  // Browsers of closed map windows still waiting for the results of their scripts.
  static int RetiredBrowsers();

 protected:
  bool IsOnline() override;
  bool ExecuteScript(const std::string& script) override;
  bool HasPageWindow() override;
  std::optional<std::string> ElementValue(const std::string& id) override;

 private:
  void OnLoaded(wxWebViewEvent& event);
  void OnNavigating(wxWebViewEvent& event);
  void OnNewWindow(wxWebViewEvent& event);
  void OnScriptMessage(wxWebViewEvent& event);
  void OnScriptResult(wxWebViewEvent& event);
  void ResetPageValues();

  wxWebView* m_browser = nullptr;
  void CreateBrowser(const ResourceLibrary* library, MapTileSettings tiles);
  std::function<bool()> online_;
  // A local tile file, or tiles the page stored from a server ("StoredTiles" in its report),
  // draw the map without a network: the map counts as online then.
  bool has_tile_file_ = false;
  std::function<void(const wxString&)> open_;
  // The page's hidden fields as its last report gave them; the page starts with these.
  std::map<std::string, std::string> page_values_;
  int script_errors_ = 0;
  int scripts_in_flight_ = 0;
};

}  // namespace kavrin
