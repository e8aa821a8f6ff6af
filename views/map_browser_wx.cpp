// The browser module: the map window's browser on wxWebView (WebKitGTK), behind MapBrowser.
// Only this module links the web engine.
#include <wx/frame.h>
#include <wx/webview.h>

#include <memory>

#include "views/map_browser.h"
#include "views/res_scheme_handler.h"

namespace kavrin {
namespace {

// Marks the results of the scripts sent through the interface.
char kOwnScript;

// WebKit hands a script's result to the browser object whenever it comes, also after the
// browser was destroyed (the browser gives it no way to cancel): a browser closed with
// results owed waits here, hidden, until they are in. Never keeps the program open.
class BrowserKeeper : public wxFrame {
 public:
  BrowserKeeper() : wxFrame(nullptr, wxID_ANY, "map browsers") {}
  ~BrowserKeeper() override { keeper_ = nullptr; }
  bool ShouldPreventAppExit() const override { return false; }
  static BrowserKeeper* Get() {
    if (!keeper_) keeper_ = new BrowserKeeper;
    return keeper_;
  }
  static BrowserKeeper* Existing() { return keeper_; }

 private:
  static inline BrowserKeeper* keeper_ = nullptr;
};

void RetireBrowser(wxWebView* browser, int results_owed) {
  browser->Hide();
  browser->Reparent(BrowserKeeper::Get());
  auto owed = std::make_shared<int>(results_owed);
  browser->Bind(wxEVT_WEBVIEW_SCRIPT_RESULT, [browser, owed](wxWebViewEvent& event) {
    if (event.GetClientData() != &kOwnScript) {
      event.Skip();
      return;
    }
    // Not from inside the browser's own result call.
    if (--*owed == 0) browser->CallAfter([browser] { browser->Destroy(); });
  });
  // The page stops its own work (tiles, timers); the owed results still come.
  browser->LoadURL("about:blank");
}

class WebKitMapBrowser : public MapBrowser {
 public:
  explicit WebKitMapBrowser(const MapBrowserSetup& setup) : setup_(setup) {}
  ~WebKitMapBrowser() override;
  bool Create(std::string* error);

  wxWindow* Window() override { return browser_; }
  GtkWidget* NativeWidget() override {
    return static_cast<GtkWidget*>(browser_->GetNativeBackend());
  }
  std::string UserAgent() override { return browser_->GetUserAgent().utf8_string(); }
  void SetUserAgent(const std::string& agent) override {
    browser_->SetUserAgent(wxString::FromUTF8(agent));
  }
  void Load(const std::string& address) override { browser_->LoadURL(wxString::FromUTF8(address)); }
  std::string CurrentAddress() override { return browser_->GetCurrentURL().utf8_string(); }
  void RunScriptAsync(const std::string& script) override {
    ++owed_;
    browser_->RunScriptAsync(wxString::FromUTF8(script), &kOwnScript);
  }
  bool RunScript(const std::string& script, std::string* result) override {
    wxString out;
    const bool ok = browser_->RunScript(wxString::FromUTF8(script), &out);
    *result = out.utf8_string();
    return ok;
  }
  int ScriptsOwed() const override { return owed_; }

 private:
  void OnLoaded(wxWebViewEvent& event);
  void OnNavigating(wxWebViewEvent& event);
  void OnNewWindow(wxWebViewEvent& event);
  void OnScriptMessage(wxWebViewEvent& event);
  void OnScriptResult(wxWebViewEvent& event);

  MapBrowserSetup setup_;
  wxWebView* browser_ = nullptr;
  int owed_ = 0;
};

bool WebKitMapBrowser::Create(std::string* error) {
  browser_ = wxWebView::New(wxWebViewBackendDefault);
  if (!browser_) {
    *error = "the web engine made no browser";
    return false;
  }
  // The scheme must be known before the browser is created.
  browser_->RegisterHandler(wxSharedPtr<wxWebViewHandler>(
      new ResSchemeHandler(wxString::FromUTF8(setup_.scheme), setup_.files)));
  if (!browser_->Create(setup_.parent, wxID_ANY, "about:blank", wxDefaultPosition,
                        wxSize(setup_.width, setup_.height), wxBORDER_NONE)) {
    delete browser_;
    browser_ = nullptr;
    *error = "the web engine's browser could not be created";
    return false;
  }
  browser_->EnableContextMenu(false);
  browser_->AddScriptMessageHandler(wxString::FromUTF8(setup_.host_channel));
  browser_->Bind(wxEVT_WEBVIEW_LOADED, &WebKitMapBrowser::OnLoaded, this);
  browser_->Bind(wxEVT_WEBVIEW_NAVIGATING, &WebKitMapBrowser::OnNavigating, this);
  browser_->Bind(wxEVT_WEBVIEW_NEWWINDOW, &WebKitMapBrowser::OnNewWindow, this);
  browser_->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &WebKitMapBrowser::OnScriptMessage, this);
  browser_->Bind(wxEVT_WEBVIEW_SCRIPT_RESULT, &WebKitMapBrowser::OnScriptResult, this);
  return true;
}

WebKitMapBrowser::~WebKitMapBrowser() {
  if (!browser_) return;
  browser_->Unbind(wxEVT_WEBVIEW_LOADED, &WebKitMapBrowser::OnLoaded, this);
  browser_->Unbind(wxEVT_WEBVIEW_NAVIGATING, &WebKitMapBrowser::OnNavigating, this);
  browser_->Unbind(wxEVT_WEBVIEW_NEWWINDOW, &WebKitMapBrowser::OnNewWindow, this);
  browser_->Unbind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &WebKitMapBrowser::OnScriptMessage, this);
  browser_->Unbind(wxEVT_WEBVIEW_SCRIPT_RESULT, &WebKitMapBrowser::OnScriptResult, this);
  browser_->RemoveScriptMessageHandler(wxString::FromUTF8(setup_.host_channel));
  // Otherwise the browser goes with its parent, the map window.
  if (owed_ > 0) RetireBrowser(browser_, owed_);
}

void WebKitMapBrowser::OnLoaded(wxWebViewEvent& event) {
  if (setup_.loaded) setup_.loaded(event.GetURL().utf8_string());
  event.Skip();
}

void WebKitMapBrowser::OnNavigating(wxWebViewEvent& event) {
  if (setup_.navigating && !setup_.navigating(event.GetURL().utf8_string())) event.Veto();
}

void WebKitMapBrowser::OnNewWindow(wxWebViewEvent& event) {
  if (setup_.new_window) setup_.new_window(event.GetURL().utf8_string());
}

void WebKitMapBrowser::OnScriptMessage(wxWebViewEvent& event) {
  if (setup_.script_message) setup_.script_message(event.GetString().utf8_string());
}

void WebKitMapBrowser::OnScriptResult(wxWebViewEvent& event) {
  // Results of other callers (the browser's own waiting call among them) are theirs.
  if (event.GetClientData() != &kOwnScript) {
    event.Skip();
    return;
  }
  if (owed_ > 0) --owed_;
  if (setup_.script_result) setup_.script_result(event.IsError());
}

}  // namespace
}  // namespace kavrin

extern "C" __attribute__((visibility("default"))) kavrin::MapBrowser* kavrin_make_map_browser(
    const kavrin::MapBrowserSetup* setup, std::string* error) {
  auto browser = std::make_unique<kavrin::WebKitMapBrowser>(*setup);
  if (!browser->Create(error)) return nullptr;
  return browser.release();
}

extern "C" __attribute__((visibility("default"))) int kavrin_retired_map_browsers() {
  kavrin::BrowserKeeper* keeper = kavrin::BrowserKeeper::Existing();
  return keeper ? static_cast<int>(keeper->GetChildren().GetCount()) : 0;
}
