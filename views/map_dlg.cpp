#include "views/map_dlg.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "kavrin_version.h"
#include "platform/message.h"
#include "views/gdk_keys.h"
#include "views/map_keys.h"
#include "views/network_state.h"
#include "views/res_address.h"
#include "views/res_scheme_handler.h"

namespace kavrin {
namespace {

// Script dialogs (alert, confirm, prompt) never show: the page runs silently.
gboolean SwallowScriptDialog(GtkWidget*, gpointer, gpointer) { return TRUE; }

// Runs before the browser's own key handling, so a consumed key never reaches the page.
gboolean OnBrowserKeyPress(GtkWidget*, GdkEventKey* event, gpointer) {
  switch (FilterMapKeyDown(VirtualKeyOf(event), AltHeld(event))) {
    case MapKeyAction::kCloseMainWindow:
      // Not from inside the toolkit's key handler: the main window owns this one.
      if (wxTheApp)
        wxTheApp->CallAfter([] {
          if (wxWindow* top = wxTheApp->GetTopWindow()) top->Destroy();
        });
      return TRUE;
    case MapKeyAction::kConsume:
      return TRUE;
    case MapKeyAction::kPass:
      break;
  }
  return FALSE;
}

// Marks the results of the scripts this window sent.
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

bool OpensOutside(const wxString& url) {
  return url.StartsWith("http://") || url.StartsWith("https://") || url.StartsWith("mailto:");
}

}  // namespace

MapDlg::MapDlg(wxWindow* parent, const ResourceLibrary* library, MapTileSettings tiles,
               wxWindowID id, bool browser_later)
    : online_(&IsComputerOnline), open_([](const wxString& url) { wxLaunchDefaultBrowser(url); }) {
  Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE);
  SetMessageSender(&SendWindowMessage);
  ResetPageValues();
  SetSize(ConvertDialogToPixels(wxSize(kTemplateWidth, kTemplateHeight)));
  if (browser_later)
    CallAfter([this, library, tiles = std::move(tiles)] { CreateBrowser(library, tiles); });
  else
    CreateBrowser(library, std::move(tiles));
}

void MapDlg::CreateBrowser(const ResourceLibrary* library, MapTileSettings tiles) {
  m_browser = wxWebView::New(wxWebViewBackendDefault);
  // The scheme must be known before the browser is created.
  auto* handler = new ResSchemeHandler(library, std::move(tiles));
  has_tile_file_ = handler->HasTileFile();
  m_browser->RegisterHandler(wxSharedPtr<wxWebViewHandler>(handler));
  m_browser->Create(this, wxID_ANY, "about:blank", wxDefaultPosition, GetClientSize(),
                    wxBORDER_NONE);
  m_browser->SetUserAgent(UserAgentFor(m_browser->GetUserAgent()));
  m_browser->EnableContextMenu(false);
  m_browser->AddScriptMessageHandler(kHostChannel);

  if (GtkWidget* native = static_cast<GtkWidget*>(m_browser->GetNativeBackend())) {
    // Dropped files would navigate the page away.
    gtk_drag_dest_unset(native);
    g_signal_connect(native, "script-dialog", G_CALLBACK(SwallowScriptDialog), nullptr);
    g_signal_connect(native, "key-press-event", G_CALLBACK(OnBrowserKeyPress), nullptr);
  }

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_browser, 1, wxEXPAND);
  SetSizer(sizer);
  Layout();  // made later, the window has its size already

  m_browser->Bind(wxEVT_WEBVIEW_LOADED, &MapDlg::OnLoaded, this);
  m_browser->Bind(wxEVT_WEBVIEW_NAVIGATING, &MapDlg::OnNavigating, this);
  m_browser->Bind(wxEVT_WEBVIEW_NEWWINDOW, &MapDlg::OnNewWindow, this);
  m_browser->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &MapDlg::OnScriptMessage, this);
  m_browser->Bind(wxEVT_WEBVIEW_SCRIPT_RESULT, &MapDlg::OnScriptResult, this);

  m_browser->LoadURL(kMapPageAddress);
}

MapDlg::~MapDlg() {
  if (!m_browser) return;
  m_browser->Unbind(wxEVT_WEBVIEW_LOADED, &MapDlg::OnLoaded, this);
  m_browser->Unbind(wxEVT_WEBVIEW_NAVIGATING, &MapDlg::OnNavigating, this);
  m_browser->Unbind(wxEVT_WEBVIEW_NEWWINDOW, &MapDlg::OnNewWindow, this);
  m_browser->Unbind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &MapDlg::OnScriptMessage, this);
  m_browser->Unbind(wxEVT_WEBVIEW_SCRIPT_RESULT, &MapDlg::OnScriptResult, this);
  m_browser->RemoveScriptMessageHandler(kHostChannel);
  if (scripts_in_flight_ > 0) RetireBrowser(m_browser, scripts_in_flight_);
  m_browser = nullptr;
}

int MapDlg::RetiredBrowsers() {
  BrowserKeeper* keeper = BrowserKeeper::Existing();
  return keeper ? static_cast<int>(keeper->GetChildren().GetCount()) : 0;
}

wxString MapDlg::UserAgentFor(const wxString& engine_agent) {
  wxString ua = engine_agent;
  if (!ua.empty()) ua += " ";
  return ua + "Kavrin/" KAVRIN_VERSION;
}

bool MapDlg::IsOnline() {
  return has_tile_file_ || (online_ ? online_() : false) || ElementValue("StoredTiles") == "true";
}

// Sent without waiting: the browser's waiting call runs the event loop, and every click and
// timer queued meanwhile would run inside the caller.
bool MapDlg::ExecuteScript(const std::string& script) {
  if (!m_browser) return false;
  ++scripts_in_flight_;
  m_browser->RunScriptAsync(wxString::FromUTF8(script), &kOwnScript);
  return true;
}

void MapDlg::OnScriptResult(wxWebViewEvent& event) {
  // Results of other callers (the browser's own waiting call among them) are theirs.
  if (event.GetClientData() != &kOwnScript) {
    event.Skip();
    return;
  }
  if (scripts_in_flight_ > 0) --scripts_in_flight_;
  if (event.IsError()) ++script_errors_;
}

bool MapDlg::HasPageWindow() { return m_browser && !m_browser->GetCurrentURL().empty(); }

void MapDlg::ResetPageValues() {
  page_values_ = {{"InitVal", "false"},
                  {"UpdatePosition_IDX", ""},
                  {"UpdatePosition_LAT", ""},
                  {"UpdatePosition_LNG", ""}};
}

std::optional<std::string> MapDlg::ElementValue(const std::string& id) {
  auto it = page_values_.find(id);
  if (it == page_values_.end()) return std::nullopt;
  return it->second;
}

void MapDlg::OnLoaded(wxWebViewEvent& event) {
  OnDocumentComplete(event.GetURL().utf8_string());
  // The map may have become ready before the document was reported complete.
  if (m_pageReady) ExecuteScript("ReportToHost(false);");
  event.Skip();
}

void MapDlg::OnNavigating(wxWebViewEvent& event) {
  wxString url = event.GetURL();
  if (StartsWithResScheme(url.utf8_string())) ResetPageValues();
  // The page's report carries the seek request together with the fields it needs.
  if (!IsSeekRequestAddress(url.utf8_string())) OnBeforeNavigate(url.utf8_string());
  // Links of the map (the tile attribution) open in the user's browser, so the map page
  // itself stays.
  if (OpensOutside(url)) {
    event.Veto();
    if (open_) open_(url);
  }
}

void MapDlg::OnNewWindow(wxWebViewEvent& event) {
  if (OpensOutside(event.GetURL()) && open_) open_(event.GetURL());
}

void MapDlg::OnScriptMessage(wxWebViewEvent& event) {
  // The page reports its hidden fields as a JSON object; WebKit runs "javascript:"
  // navigations without asking us, so a seek request comes this way too.
  // The browser hands the posted value over as JSON: our report is a string holding JSON.
  nlohmann::json report = nlohmann::json::parse(event.GetString().utf8_string(), nullptr, false);
  if (report.is_string()) report = nlohmann::json::parse(report.get<std::string>(), nullptr, false);
  if (!report.is_object()) return;
  bool seek = false;
  for (const auto& [name, value] : report.items()) {
    if (name == "routeClick") {
      if (value.is_object() && value.value("lat", nlohmann::json()).is_number() &&
          value.value("lng", nlohmann::json()).is_number() && on_route_click)
        on_route_click(value["lat"].get<double>(), value["lng"].get<double>());
    } else if (name == "seek")
      seek = value.is_boolean() && value.get<bool>();
    else if (value.is_string())
      page_values_[name] = value.get<std::string>();
  }
  if (seek) OnBeforeNavigate(kSeekRequestAddress);
}

}  // namespace kavrin
