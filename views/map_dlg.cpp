#include "views/map_dlg.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "kavrin_version.h"
#include "platform/log.h"
#include "platform/message.h"
#include "views/gdk_keys.h"
#include "views/map_keys.h"
#include "views/network_state.h"
#include "views/res_address.h"
#include "views/res_files.h"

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

bool OpensOutside(const wxString& url) {
  return url.StartsWith("http://") || url.StartsWith("https://") || url.StartsWith("mailto:");
}

}  // namespace

MapDlg::MapDlg(wxWindow* parent, const ResourceLibrary* library, MapTileSettings tiles,
               wxWindowID id, bool browser_later, MapBrowserMaker make_browser)
    : online_(&IsComputerOnline), open_([](const wxString& url) { wxLaunchDefaultBrowser(url); }) {
  Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE);
  SetMessageSender(&SendWindowMessage);
  ResetPageValues();
  SetSize(ConvertDialogToPixels(wxSize(kTemplateWidth, kTemplateHeight)));
  if (browser_later)
    CallAfter([this, library, tiles = std::move(tiles), make = std::move(make_browser)] {
      CreateBrowser(library, tiles, make);
    });
  else
    CreateBrowser(library, std::move(tiles), make_browser);
}

void MapDlg::CreateBrowser(const ResourceLibrary* library, MapTileSettings tiles,
                           const MapBrowserMaker& make_browser) {
  auto files = std::make_shared<ResFiles>(library, std::move(tiles));
  has_tile_file_ = files->HasTileFile();
  MapBrowserSetup setup;
  setup.parent = this;
  setup.width = GetClientSize().x;
  setup.height = GetClientSize().y;
  // The scheme must be known before the browser is created.
  setup.scheme = "res";
  setup.files = [files](const std::string& address) { return files->Find(address); };
  setup.host_channel = kHostChannel;
  setup.loaded = [this](const std::string& url) { OnLoaded(url); };
  setup.navigating = [this](const std::string& url) { return OnNavigating(url); };
  setup.new_window = [this](const std::string& url) { OnNewWindow(url); };
  setup.script_message = [this](const std::string& message) { OnScriptMessage(message); };
  setup.script_result = [this](bool error) {
    if (error) ++script_errors_;
  };
  std::string why;
  m_browser = make_browser ? make_browser(setup, &why) : nullptr;
  if (!m_browser) {
    ShowFailure(why);
    return;
  }
  m_browser->SetUserAgent(UserAgentFor(wxString::FromUTF8(m_browser->UserAgent())).utf8_string());

  if (GtkWidget* native = m_browser->NativeWidget()) {
    // Dropped files would navigate the page away.
    gtk_drag_dest_unset(native);
    g_signal_connect(native, "script-dialog", G_CALLBACK(SwallowScriptDialog), nullptr);
    g_signal_connect(native, "key-press-event", G_CALLBACK(OnBrowserKeyPress), nullptr);
  }

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_browser->Window(), 1, wxEXPAND);
  SetSizer(sizer);
  Layout();  // made later, the window has its size already

  m_browser->Load(kMapPageAddress);
}

// The rest of the viewer goes on without a map; the window tells why it shows none.
void MapDlg::ShowFailure(const std::string& why) {
  LogErrorf("kavrin: map: cannot load the map browser: %s\n", why.c_str());
  SetBackgroundColour(wxColour(0x30, 0x30, 0x30));
  failure_text_ = new wxStaticText(
      this, wxID_ANY,
      wxString::FromUTF8("The map cannot be shown: its browser did not load.\n\n" + why),
      wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
  failure_text_->SetForegroundColour(wxColour(0xF0, 0xF0, 0xF0));
  failure_text_->Wrap(std::max(GetClientSize().x - 24, 100));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->AddStretchSpacer();
  sizer->Add(failure_text_, 0, wxALIGN_CENTRE | wxALL, 12);
  sizer->AddStretchSpacer();
  SetSizer(sizer);
  Layout();
  Refresh();
}

MapDlg::~MapDlg() {
  // Before the members its events reach; the browser window itself goes with this window.
  m_browser.reset();
}

int MapDlg::RetiredBrowsers() {
  MapBrowserModule module;
  std::string why;
  return LoadMapBrowserModule(&module, &why) ? module.retired() : 0;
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
  m_browser->RunScriptAsync(script);
  return true;
}

bool MapDlg::HasPageWindow() { return m_browser && !m_browser->CurrentAddress().empty(); }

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

void MapDlg::OnLoaded(const std::string& url) {
  OnDocumentComplete(url);
  // The map may have become ready before the document was reported complete.
  if (m_pageReady) ExecuteScript("ReportToHost(false);");
}

bool MapDlg::OnNavigating(const std::string& url) {
  if (StartsWithResScheme(url)) ResetPageValues();
  // The page's report carries the seek request together with the fields it needs.
  if (!IsSeekRequestAddress(url)) OnBeforeNavigate(url);
  // Links of the map (the tile attribution) open in the user's browser, so the map page
  // itself stays.
  if (OpensOutside(wxString::FromUTF8(url))) {
    if (open_) open_(wxString::FromUTF8(url));
    return false;
  }
  return true;
}

void MapDlg::OnNewWindow(const std::string& url) {
  if (OpensOutside(wxString::FromUTF8(url)) && open_) open_(wxString::FromUTF8(url));
}

void MapDlg::OnScriptMessage(const std::string& message) {
  // The page reports its hidden fields as a JSON object; WebKit runs "javascript:"
  // navigations without asking us, so a seek request comes this way too.
  // The browser hands the posted value over as JSON: our report is a string holding JSON.
  nlohmann::json report = nlohmann::json::parse(message, nullptr, false);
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
