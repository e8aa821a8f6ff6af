#pragma once
// PlaylistDlg: the docking window under the main window that lists the library's clips in a
// skinned report list, with add, delete and close buttons and a line of counts per kind.
// The library fills its rows; user actions become calls on the main view.
#include <wx/font.h>

#include <memory>
#include <string>
#include <vector>

#include "library/clip_list_control.h"
#include "skin/button_ex.h"
#include "skin/geometry.h"
#include "skin/rubber_band.h"
#include "skin/skin_components.h"
#include "skin/skin_context.h"
#include "skin/skin_list_ctrl.h"
#include "skin/slide_son.h"
#include "skin/static_ex.h"

namespace kavrin {

class MainViewLink;
class ResStorage;
class ResourceLibrary;

constexpr int IDD_PLAYLIST = 183;
constexpr int IDC_PLAYLIST_LIST = 1066;
constexpr int IDC_PLAYLIST_STATIC = 23553;
constexpr int IDC_PLAYLIST_ADD = 23554;
constexpr int IDC_PLAYLIST_DELETE = 23555;
constexpr int IDC_PLAYLIST_CLOSE = 23556;
constexpr int IDC_PLAYLIST_COUNTS = 23557;
constexpr int IDC_PLAYLIST_DRIVES = 23558;  // the drive view's menu entry
constexpr int ID_OPEN_FOLDER = 32777;
constexpr int ID_OPEN_FILES = 32778;

class PlaylistDlg : public CSlideSon, public ClipListControl {
 public:
  PlaylistDlg();
  // With the look it is built in and the main view its rows and buttons act on.
  PlaylistDlg(const SkinContext& look, MainViewLink* main_view);
  ~PlaylistDlg() override;

  // Creates the window hidden; BuildControls follows once view, storage and language are set.
  bool Create(wxWindow* parent);
  void BuildControls();
  void SetKindCounts(int normal, int event, int manual, int parking);
  void LayoutControls();

  // Rows, as the library appends them.
  int InsertItem(const std::string& text) override;
  void SetItemText(int row, int column, const std::string& text) override;
  void SetItemData(int row, const std::string* key) override;
  void SetItemGroup(int row) override;
  const std::string* ItemKey(int row) const;

  // The drive view: a header row per drive, its clips below it.
  bool drive_view = false;
  std::vector<int> row_drive;     // per row: its drive (filled with the rows)
  std::vector<char> header_rows;  // per row: 1 for a drive's header
  bool IsDriveRow(int row) const;
  int DriveOfRow(int row) const;  // -1 when the row belongs to no drive
  // The line under the list: the counts, or a drive's figures while its row has the focus.
  void ShowFigures(const std::string& text);
  void ShowDriveViewMenu();

  // Keys, looked at before the window's own handling; true when consumed.
  bool PreTranslateKeyDown(const wxKeyEvent& e);
  bool PreTranslateKeyUp(const wxKeyEvent& e);
  // The border drag, fed by the handle statics (hit codes 10..17, screen coordinates).
  void BorderDown(int hit_code);
  void BorderMove(int hit_code, const wxPoint& screen);
  void BorderUp(int hit_code);

  CSkinListCtrl* list = nullptr;
  CStaticEx* background = nullptr;
  CStaticEx* bar = nullptr;
  CButtonEx* add_button = nullptr;
  CButtonEx* delete_button = nullptr;
  CButtonEx* close_button = nullptr;
  CStaticEx* counts = nullptr;
  wxFont list_font;
  Rect rubber_band;  // screen coordinates; all 0 when there is none
  int border_dragging = 0;

  MainViewLink* view = nullptr;
  ResStorage* storage = nullptr;
  const ResourceLibrary* library = nullptr;  // strings
  int language_id = 1042;

  Rect skin_window, skin_list, skin_bar, skin_add, skin_delete, skin_close, skin_counts;

 private:
  std::string String(int id) const;
  void OnCommand(wxCommandEvent& e);
  void ShowAddMenu();
  void HookKeys(wxWindow* w);
  std::unique_ptr<CRubberBand> band_;
  std::string counts_text_;
  bool built_ = false;
};

}  // namespace kavrin
