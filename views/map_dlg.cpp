#include "views/map_dlg.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/utils.h>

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

bool OpensOutside(const wxString& url) {
  return url.StartsWith("http://") || url.StartsWith("https://") || url.StartsWith("mailto:");
}

}  // namespace

MapDlg::MapDlg(wxWindow* parent, const ResourceLibrary* library, MapTileSettings tiles,
               wxWindowID id)
    : online_(&IsComputerOnline), open_([](const wxString& url) { wxLaunchDefaultBrowser(url); }) {
  Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE);
  SetMessageSender(&SendWindowMessage);
  SetSize(ConvertDialogToPixels(wxSize(kTemplateWidth, kTemplateHeight)));

  m_browser = wxWebView::New(wxWebViewBackendDefault);
  // The scheme must be known before the browser is created.
  m_browser->RegisterHandler(
      wxSharedPtr<wxWebViewHandler>(new ResSchemeHandler(library, std::move(tiles))));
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

  m_browser->Bind(wxEVT_WEBVIEW_LOADED, &MapDlg::OnLoaded, this);
  m_browser->Bind(wxEVT_WEBVIEW_NAVIGATING, &MapDlg::OnNavigating, this);
  m_browser->Bind(wxEVT_WEBVIEW_NEWWINDOW, &MapDlg::OnNewWindow, this);
  m_browser->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &MapDlg::OnScriptMessage, this);

  m_browser->LoadURL(kMapPageAddress);
}

MapDlg::~MapDlg() = default;

wxString MapDlg::UserAgentFor(const wxString& engine_agent) {
  wxString ua = engine_agent;
  if (!ua.empty()) ua += " ";
  return ua + "Kavrin/" KAVRIN_VERSION;
}

bool MapDlg::IsOnline() { return online_ ? online_() : false; }

// wxWebView::RunScript waits for the answer in wxYield, which also runs the idle work: a
// window closed meanwhile is deleted there, this dialog and the view whose tick called us
// with it. Here only the script's answer and drawing are let through while we wait; input and
// deferred deletions wait until we are back in the main loop.
bool MapDlg::RunInPage(const wxString& script, wxString* output) {
  if (!m_browser || in_script_) return false;
  in_script_ = true;
  wxLogNull quiet;  // the browser reports script errors through the log
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (!loop) {  // outside a main loop (tests driving the events themselves) nothing is deferred
    const bool ok = m_browser->RunScript(script, output);
    in_script_ = false;
    return ok;
  }
  struct Answer {
    bool done = false, ok = false;
    wxString text;
  } answer;
  auto on_result = [&answer](wxWebViewEvent& e) {
    if (e.GetClientData() != &answer) {
      e.Skip();
      return;
    }
    answer.done = true;
    answer.ok = e.GetInt() != 0;
    answer.text = e.GetString();
  };
  m_browser->Bind(wxEVT_WEBVIEW_SCRIPT_RESULT, on_result);
  m_browser->RunScriptAsync(script, &answer);
  while (!answer.done) {
    loop->YieldFor(wxEVT_CATEGORY_UI);
    if (!answer.done) wxMilliSleep(1);
  }
  m_browser->Unbind(wxEVT_WEBVIEW_SCRIPT_RESULT, on_result);
  in_script_ = false;
  if (output) *output = answer.text;
  return answer.ok;
}

bool MapDlg::ExecuteScript(const std::string& script) {
  return RunInPage(wxString::FromUTF8(script), nullptr);
}

bool MapDlg::HasPageWindow() { return m_browser && !m_browser->GetCurrentURL().empty(); }

std::optional<std::string> MapDlg::ElementValue(const std::string& id) {
  std::string script = "(function(){var e=document.getElementById(" + nlohmann::json(id).dump() +
                       ");if(!e)return '0';var v=e.getAttribute('value');"
                       "return '1'+(v===null?'':v);})()";
  wxString out;
  if (!RunInPage(wxString::FromUTF8(script), &out)) return std::nullopt;
  std::string v = out.utf8_string();
  if (v.empty() || v[0] != '1') return std::nullopt;
  return v.substr(1);
}

void MapDlg::OnLoaded(wxWebViewEvent& event) {
  OnDocumentComplete(event.GetURL().utf8_string());
  event.Skip();
}

void MapDlg::OnNavigating(wxWebViewEvent& event) {
  wxString url = event.GetURL();
  OnBeforeNavigate(url.utf8_string());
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
  // WebKit runs "javascript:" navigations without asking us, so the page also names the
  // address it navigates to on this channel.
  std::string address = event.GetString().utf8_string();
  if (address.size() >= 2 && address.front() == '"' && address.back() == '"')
    address = address.substr(1, address.size() - 2);
  if (IsSeekRequestAddress(address)) OnBeforeNavigate(address);
}

}  // namespace kavrin
