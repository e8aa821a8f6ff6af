/*
 * Runs blocking loads on the UI thread behind a modal window. ShowModal raises the init-dialog
 * event, whose handler starts the timer; the first tick stops it, does the work and ends the modal
 * loop with a result code. In CFileLoading the fields that choose the work must therefore be set
 * before ShowModal, and progress reports come back through ShowProgress while DoWork is still
 * running. Drops reach the same window by a queued call, and LoadingMsgDlg turns the outcome of
 * the skin load into OK or Cancel.
 */
#include "views/loading_dialogs.h"

#include <wx/mstream.h>

#include "platform/embedded.h"
#include "skin/base_wnd.h"
#include "skin/res_storage.h"
#include "skin/skin_list_ctrl.h"
#include "views/main_view_link.h"

namespace kavrin {
namespace {
constexpr int kPictureSize = 100;
constexpr int kFileLoadingWidth = 280;
constexpr int kFileLoadingHeight = 160;
}  // namespace

CFileLoading::CFileLoading(wxWindow* parent) : timer_(this, kLoadingTimer) {
  Create(parent, IDD_FILE_LOADING, wxString::FromUTF8("파일 로딩 중입니다."), wxDefaultPosition,
         wxDefaultSize, wxCAPTION);
  SetClientSize(kFileLoadingWidth, kFileLoadingHeight);
  // Without auto-resizing the control keeps the full window width, so later labels of any length
  // stay centred; a long file name loses its middle and keeps both ends.
  text_ = new wxStaticText(this, IDC_LOADING_TEXT, wxString::FromUTF8("파일을 로딩 중입니다."),
                           wxPoint(0, 16), wxSize(kFileLoadingWidth, -1),
                           wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
  // Centred across the window: (280 - 100) / 2 = 90 pixels are left on each side.
  picture.Create(this, IDC_LOADING_PICTURE,
                 wxRect((kFileLoadingWidth - kPictureSize) / 2, 46, kPictureSize, kPictureSize));
  CentreOnParent();
  Bind(wxEVT_INIT_DIALOG, &CFileLoading::OnInitDialog, this);
  Bind(wxEVT_TIMER, &CFileLoading::OnTimer, this);
  // Only the finished work closes the window: no Escape, no close box.
  Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
    if (e.GetKeyCode() != WXK_ESCAPE) e.Skip();
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    // Closing is refused until OnTimer has set work_done_, unless the event cannot be vetoed.
    if (!work_done_ && e.CanVeto()) e.Veto();
  });
}

CFileLoading::~CFileLoading() {
  timer_.Stop();
  picture.Stop();
}

void CFileLoading::OnInitDialog(wxInitDialogEvent& e) {
  e.Skip();
  if (wxWindow* t = FindWindow(IDC_LOADING_TEXT))
    t->SetLabel(wxString::FromUTF8("파일 로딩중입니다"));
  if (picture.Load("GIF", IDR_LOADING_GIF)) {
    // The window takes the picture's background so that the animation sits flush in it.
    const wxColour back = picture.CornerColour();
    if (back.IsOk()) {
      SetBackgroundColour(back);
      // The weights add up to 1000, so 128000 stands for a brightness of 128 out of 255. Pure red
      // gives 255 * 299 = 76245 and counts as dark, pure green gives 149685 and does not.
      const bool dark = back.Red() * 299 + back.Green() * 587 + back.Blue() * 114 < 128000;
      if (text_) text_->SetForegroundColour(dark ? wxColour(0xF0, 0xF0, 0xF0) : *wxBLACK);
      Refresh();
    }
    picture.Draw();
  }
  // Started even when the picture failed to load, since the work depends on this tick.
  timer_.Start(kLoadingDelayMs);
}

void CFileLoading::ShowProgress(const WorkProgress& p) {
  if (!text_) return;
  // A few times a second is enough to read; a repair starting or ending is shown at once.
  const auto now = std::chrono::steady_clock::now();
  // The final count gets past the time limit below, so the line does not stop at an older number.
  // A total of zero is excluded, or 0 of 0 would count as last.
  const bool last = p.files_total > 0 && p.files_done == p.files_total;
  if (p.repairing == repair_shown_ && !last &&
      now - progress_shown_ < std::chrono::milliseconds(100))
    return;
  progress_shown_ = now;
  repair_shown_ = p.repairing;
  std::string line;
  if (!p.repairing.empty()) {
    const std::size_t slash = p.repairing.rfind('/');
    // Multiplying first keeps the integer division useful: 50 of 200 bytes gives 5000 / 200 = 25.
    // An unknown total of 0 shows 0%.
    const int percent = p.bytes_total ? static_cast<int>(p.bytes_done * 100 / p.bytes_total) : 0;
    line = "복구 중: " + p.repairing.substr(slash == std::string::npos ? 0 : slash + 1) + " " +
           std::to_string(percent) + "%";
  } else {
    line = "파일 로딩중입니다";
    if (p.files_total > 0)
      line += " " + std::to_string(p.files_done) + "/" + std::to_string(p.files_total);
  }
  text_->SetLabel(wxString::FromUTF8(line));
  // The work holds the UI thread: the line is painted now, not when the loop runs again.
  text_->Update();
}

void CFileLoading::DoWork() {
  if (!view) return;
  // Lives until the function returns, so it spans whichever case runs below.
  ScopedWorkProgress told([this](const WorkProgress& p) { ShowProgress(p); });
  switch (mode) {
    case LOAD_FOLDER:
      // Any result but 1 falls back to adding the folder's files and refilling the list.
      if (view->OpenFolder(folder_path) != 1) {
        view->AddFolderFiles(folder_path);
        view->RefreshPlaylist();
      }
      break;
    case LOAD_DIALOG_FILES:
      view->AddDialogFiles(file_dialog);
      break;
    case LOAD_DROP_SENSOR:
    case LOAD_DROP_SKIN:
    case LOAD_DROP_LIST:
    case LOAD_DROP_PANE:
      // The four drop modes share this call; the mode does not change how the paths are delivered.
      CBaseWnd::DeliverDroppedPaths(drop_handle);
      break;
    default:
      break;
  }
}

void CFileLoading::OnTimer(wxTimerEvent& e) {
  if (e.GetId() == kLoadingTimer && !working_) {
    timer_.Stop();  // fires once
    working_ = true;
    DoWork();
    // Set before EndModal, so the close handler no longer vetoes once the work is over.
    work_done_ = true;
    if (IsModal()) EndModal(wxID_OK);
  }
  e.Skip();
}

void RunDropLoading(wxWindow* parent, MainViewLink* view, int mode,
                    const std::vector<std::string>& paths) {
  CFileLoading dlg(parent);
  dlg.view = view;
  dlg.mode = mode;
  dlg.drop_handle = paths;
  dlg.ShowModal();
}

void InstallLoadingDropHandlers(wxWindow* parent, MainViewLink* view) {
  // A modal loop inside the drop callback would hold the drag-and-drop exchange open, so the
  // loading window runs once the drop has finished.
  auto later = [parent, view](int mode) {
    return [parent, view, mode](const std::vector<std::string>& paths) {
      // The queued call needs a window to run on: the parent, else the view's window. With
      // neither, the drop is ignored. The paths are captured by value because the callback's
      // reference need not outlive the drop.
      wxWindow* host = parent ? parent : view ? view->ViewWindow() : nullptr;
      if (!host) return;
      host->CallAfter([parent, view, mode, paths] { RunDropLoading(parent, view, mode, paths); });
    };
  };
  CBaseWnd::SetDropHandler(later(LOAD_DROP_SKIN));
  CSkinListCtrl::SetDropHandler(later(LOAD_DROP_LIST));
}

wxBitmap LoadingBanner() {
  auto bytes = FindEmbedded(std::to_string(IDB_LOADING_BANNER) + ".bmp");
  if (bytes.empty()) return wxNullBitmap;
  // The stream reads the bytes in place, so they must stay alive until the image is decoded.
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  wxImage image(stream, wxBITMAP_TYPE_BMP);
  return image.IsOk() ? wxBitmap(image) : wxNullBitmap;
}

LoadingMsgDlg::LoadingMsgDlg(wxWindow* parent, ResStorage* s)
    : storage(s), timer_(this, kLoadingTimer) {
  Create(parent, IDD_LOADING_MSG, wxString(), wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE);
  const wxBitmap banner = LoadingBanner();
  // Without a banner the size comes from dialog units, so it follows the dialog's font.
  const wxSize top = banner.IsOk() ? banner.GetSize() : ConvertDialogToPixels(wxSize(371, 70));
  const int line = 26;
  SetClientSize(top.x, top.y + line);
  if (banner.IsOk()) new wxStaticBitmap(this, IDB_LOADING_BANNER, banner, wxPoint(0, 0), top);
  new wxStaticText(this, IDC_LOADING_PROGRESS, "Waiting...", wxPoint(8, top.y + 5),
                   wxSize(top.x / 2 - 8, -1), wxST_NO_AUTORESIZE);
  new wxStaticText(this, IDC_LOADING_RIGHT, wxString(), wxPoint(top.x / 2, top.y + 5),
                   wxSize(top.x / 2 - 8, -1), wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
  CentreOnScreen();
  Bind(wxEVT_INIT_DIALOG, &LoadingMsgDlg::OnInitDialog, this);
  Bind(wxEVT_TIMER, &LoadingMsgDlg::OnTimer, this);
  Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
    if (e.GetKeyCode() != WXK_ESCAPE) e.Skip();
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    if (!working_ && e.CanVeto()) e.Veto();
  });
}

LoadingMsgDlg::~LoadingMsgDlg() { timer_.Stop(); }

void LoadingMsgDlg::OnInitDialog(wxInitDialogEvent& e) {
  e.Skip();
  timer_.Start(kLoadingDelayMs);
}

void LoadingMsgDlg::OnTimer(wxTimerEvent& e) {
  if (e.GetId() == kLoadingTimer && !working_) {
    timer_.Stop();
    working_ = true;
    // A skin storage that found no description has nothing to build the windows from.
    result_ok_ = storage && storage->LoadSkin(this) == 1 && storage->loaded();
    if (IsModal()) EndModal(result_ok_ ? wxID_OK : wxID_CANCEL);
  }
  e.Skip();
}

}  // namespace kavrin
