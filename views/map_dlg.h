#pragma once
// The map window: the map page (resource 324) in a WebKitGTK browser, and the host side of
// its script bridge. A child window; the map frame (or a test frame) hosts it. The browser
// comes from the browser module; without it the window says so in place of the map.
#include <wx/panel.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "views/map_bridge.h"
#include "views/map_browser.h"
#include "views/map_settings.h"

class wxStaticText;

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
  // `browser_later` the browser (the module's loading and some 140 ms to create) is made from
  // the event loop, after what the caller does next. `make_browser` stands in for the module.
  MapDlg(wxWindow* parent, const ResourceLibrary* library, MapTileSettings tiles,
         wxWindowID id = wxID_ANY, bool browser_later = false,
         MapBrowserMaker make_browser = MakeModuleMapBrowser);
  ~MapDlg() override;

  // Replaces the connection test (GIO's network monitor by default).
  void SetOnlineSource(std::function<bool()> online) { online_ = std::move(online); }
  // Replaces how links of the page open outside (the desktop's browser by default).
  void SetExternalOpener(std::function<void(const wxString&)> open) { open_ = std::move(open); }
  // Null until made, and when no browser could be made.
  MapBrowser* browser() const { return m_browser.get(); }
  // What the window shows in place of the map when it has no browser; null otherwise.
  wxStaticText* failure_text() const { return failure_text_; }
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
  int ScriptsInFlight() const { return m_browser ? m_browser->ScriptsOwed() : 0; }
  // Browsers of closed map windows still waiting for the results of their scripts.
  static int RetiredBrowsers();

 protected:
  bool IsOnline() override;
  bool ExecuteScript(const std::string& script) override;
  bool HasPageWindow() override;
  std::optional<std::string> ElementValue(const std::string& id) override;

 private:
  void OnLoaded(const std::string& url);
  bool OnNavigating(const std::string& url);
  void OnNewWindow(const std::string& url);
  void OnScriptMessage(const std::string& message);
  void ResetPageValues();
  void CreateBrowser(const ResourceLibrary* library, MapTileSettings tiles,
                     const MapBrowserMaker& make_browser);
  void ShowFailure(const std::string& why);

  std::unique_ptr<MapBrowser> m_browser;
  wxStaticText* failure_text_ = nullptr;
  std::function<bool()> online_;
  // A local tile file, or tiles the page stored from a server ("StoredTiles" in its report),
  // draw the map without a network: the map counts as online then.
  bool has_tile_file_ = false;
  std::function<void(const wxString&)> open_;
  // The page's hidden fields as its last report gave them; the page starts with these.
  std::map<std::string, std::string> page_values_;
  int script_errors_ = 0;
};

}  // namespace kavrin
