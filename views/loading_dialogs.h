#pragma once
// The two modal loading windows. Each starts its work from a one-shot timer half a second
// after it appears, so that it is painted before the UI thread blocks, and closes itself when
// the work is done: CFileLoading opens a card, folder, chosen or dropped files while an
// animated picture plays; LoadingMsgDlg loads the skin description at start.
#include <wx/dialog.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <chrono>
#include <string>
#include <vector>

#include "library/work_progress.h"
#include "skin/picture_ex.h"

class wxFileDialog;

namespace kavrin {

class MainViewLink;
class ResStorage;

enum LoadingMode : int {
  LOAD_NOTHING = 0,
  LOAD_FOLDER = 1,        // memory card root or a browsed folder: folder_path
  LOAD_DIALOG_FILES = 2,  // the open-files dialog's selection: file_dialog
  LOAD_DROP_SENSOR = 3,   // dropped paths: drop_handle, by the window they were dropped on
  LOAD_DROP_SKIN = 4,
  LOAD_DROP_LIST = 5,
  LOAD_DROP_PANE = 6,
};

constexpr int IDD_FILE_LOADING = 328;
constexpr int IDC_LOADING_TEXT = 1006;
constexpr int IDC_LOADING_PICTURE = 1007;
constexpr int IDD_LOADING_MSG = 163;
constexpr int IDB_LOADING_BANNER = 311;
constexpr int IDC_LOADING_PROGRESS = 1020;
constexpr int IDC_LOADING_RIGHT = 1021;
constexpr int IDR_LOADING_GIF = 327;
constexpr int kLoadingTimer = 1;
constexpr int kLoadingDelayMs = 500;

class CFileLoading : public wxDialog {
 public:
  explicit CFileLoading(wxWindow* parent);
  ~CFileLoading() override;

  MainViewLink* view = nullptr;
  int mode = LOAD_NOTHING;
  std::string folder_path;
  wxFileDialog* file_dialog = nullptr;
  std::vector<std::string> drop_handle;
  CPictureEx picture;

  // The timer's work for the mode (done on the UI thread); public for the tests.
  void DoWork();
  // The line over the picture: files looked at of all found, or the file being repaired.
  void ShowProgress(const WorkProgress& p);
  bool work_done() const { return work_done_; }

 private:
  void OnInitDialog(wxInitDialogEvent& e);
  void OnTimer(wxTimerEvent& e);
  wxTimer timer_;
  wxStaticText* text_ = nullptr;
  bool working_ = false, work_done_ = false;
  std::chrono::steady_clock::time_point progress_shown_{};
  std::string repair_shown_;
};

// Runs a CFileLoading for dropped paths; the drop handlers of the skinned windows call it.
void RunDropLoading(wxWindow* parent, MainViewLink* view, int mode,
                    const std::vector<std::string>& paths);
// Makes drops on the skinned windows (mode 4) and on the playlist's list (mode 5) go through
// the loading window.
void InstallLoadingDropHandlers(wxWindow* parent, MainViewLink* view);

class LoadingMsgDlg : public wxDialog {
 public:
  LoadingMsgDlg(wxWindow* parent, ResStorage* storage);
  ~LoadingMsgDlg() override;

  ResStorage* storage;
  bool loaded() const { return result_ok_; }

 private:
  void OnInitDialog(wxInitDialogEvent& e);
  void OnTimer(wxTimerEvent& e);
  wxTimer timer_;
  bool working_ = false, result_ok_ = false;
};

// The start-up banner (bitmap 311) of the program's resources; invalid when it is missing.
wxBitmap LoadingBanner();

}  // namespace kavrin
