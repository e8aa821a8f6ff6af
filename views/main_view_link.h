#pragma once
// What the playlist window and the loading dialogs ask of the main view. The view implements
// it; the tests give a small recording one.
#include <string>

class wxFileDialog;
class wxWindow;

namespace kavrin {

class MainViewLink {
 public:
  virtual ~MainViewLink() = default;

  // The view's window: menu commands, WM_TOGGLE_PLAY and the filter-menu request go there.
  virtual wxWindow* ViewWindow() = 0;
  // The row being played (-1 none); asked by the list painting.
  virtual int HighlightedRow() const = 0;
  virtual bool AnyPaneFullScreen() = 0;

  // 1 when the clip opened.
  virtual int PlayItem(int row) = 0;
  // 1 when nothing was selected, else 0.
  virtual int DeleteSelectedItems() = 0;
  virtual void ShowPlaylistButton() = 0;
  // The playlist switched between clips and drives: fill it again.
  virtual void DriveViewChanged() {}
  // A drive's header row got the focus (its number in the drive list), or -1 for a clip row.
  virtual void ShowDrive(int /*drive*/) {}

  // The loading work.
  virtual int OpenFolder(const std::string& path) = 0;
  virtual int AddFolderFiles(const std::string& path) = 0;
  virtual void RefreshPlaylist() = 0;
  virtual void AddDialogFiles(wxFileDialog* dialog) = 0;
};

}  // namespace kavrin
