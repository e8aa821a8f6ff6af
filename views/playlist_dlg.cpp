/*
 * Builds and runs the window that shows the clip rows and the bar below them, and passes what the
 * user does on to the main view. Create makes the window and binds its events; BuildControls,
 * which needs the skin storage, then makes the controls once and sets built_, and until that flag
 * is set size events lay nothing out. A border drag runs through BorderDown, BorderMove and
 * BorderUp, which share border_dragging and rubber_band, while the arithmetic for the drag and the
 * layout lives in the playlist rules. The row and counts methods do nothing while their control
 * does not exist.
 */
#include "views/playlist_dlg.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/menu.h>

#include <functional>

#include "platform/log.h"
#include "platform/message.h"
#include "skin/res_storage.h"
#include "skin/resource_library.h"
#include "skin/skin_messages.h"
#include "views/main_view_link.h"
#include "views/playlist_rules.h"

namespace kavrin {
namespace {

// Resource-library strings of the window.
constexpr int kColumnKind = 161, kColumnStart = 162, kColumnDuration = 163;
constexpr int kMenuFolder = 176, kMenuFiles = 177;
constexpr int kTipClose = 198, kTipAdd = 201, kTipDelete = 202;
constexpr int kKindCounts = 242;
constexpr int kMenuShowDrives = 280;

// Rect stores its right and bottom edges as left + width and top + height, while wxRect stores the
// size: wxRect(10, 20, 100, 50) is Rect{10, 20, 110, 70}. wxRect's own GetRight() would give 109,
// so FromWx writes the sums out.
wxRect WxRect(const Rect& r) { return wxRect(r.left, r.top, r.width(), r.height()); }
Rect FromWx(const wxRect& r) { return Rect{r.x, r.y, r.x + r.width, r.y + r.height}; }

}  // namespace

PlaylistDlg::PlaylistDlg() { alignment = ALIGN_CENTRE; }

// Keeps the look's skin and strings as plain pointers, so both, like the main view, must outlive
// their use here.
PlaylistDlg::PlaylistDlg(const SkinContext& look, MainViewLink* main_view) : PlaylistDlg() {
  view = main_view;
  storage = look.skin;
  library = look.strings;
  language_id = look.language;
}

PlaylistDlg::~PlaylistDlg() = default;

bool PlaylistDlg::Create(wxWindow* parent) {
  if (!CSlideSon::Create(IDD_PLAYLIST, parent)) return false;
  // The controls cover the whole client area; the window paints no background of its own.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Nothing is drawn, but a paint handler must still make a wxPaintDC: it marks the area as
  // painted, and without it the system could keep asking for the same paint.
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { wxPaintDC dc(this); });
  Bind(wxEVT_BUTTON, &PlaylistDlg::OnCommand, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    if (built_) LayoutControls();
    e.Skip();
  });
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (!PreTranslateKeyDown(e)) e.Skip();
  });
  Bind(EVT_SKIN_HANDLE_DOWN, [this](SkinHandleEvent& e) {
    BorderDown(e.hit_code);
    e.Skip();
  });
  // Unlike down and up, a move is not skipped, so it ends with this handler.
  Bind(EVT_SKIN_HANDLE_MOVE, [this](SkinHandleEvent& e) { BorderMove(e.hit_code, e.screen_pos); });
  Bind(EVT_SKIN_HANDLE_UP, [this](SkinHandleEvent& e) {
    BorderUp(e.hit_code);
    e.Skip();
  });
  HookKeys(this);
  return true;
}

std::string PlaylistDlg::String(int id) const {
  return library ? library->LoadString(id, language_id) : std::string();
}

void PlaylistDlg::BuildControls() {
  if (built_ || !storage) return;
  skin_window = storage->GetComponentRect(skin_id::kPlaylistWindow);
  skin_list = storage->GetComponentRect(skin_id::kPlaylistList);
  skin_bar = storage->GetComponentRect(skin_id::kPlaylistBar);
  // The buttons and the counts line become children of the bar, so the bar's corner is passed
  // along to get places relative to it.
  skin_add = storage->GetComponentRect(skin_id::kPlaylistAdd, skin_bar.left, skin_bar.top);
  skin_delete = storage->GetComponentRect(skin_id::kPlaylistDelete, skin_bar.left, skin_bar.top);
  skin_close = storage->GetComponentRect(skin_id::kPlaylistClose, skin_bar.left, skin_bar.top);
  skin_counts = storage->GetComponentRect(skin_id::kPlaylistCounts, skin_bar.left, skin_bar.top);

  // 1. The skin's size, position unchanged.
  const wxPoint at = GetPosition();
  SetSize(at.x, at.y, skin_window.width(), skin_window.height());
  const wxSize client = GetClientSize();

  // 4. Background and bar first, so that the list lies above them.
  background = new CStaticEx;
  background->style_flags |= STATIC_THREE_PIECE | STATIC_HANDLE | BASE_CACHE_BACKGROUND;
  background->edge_mask = EDGE_TOP;
  background->Create(this, IDC_PLAYLIST_STATIC,
                     wxRect(0, 0, client.x, std::max(client.y - skin_bar.height(), 0)));
  background->SetBitmaps(storage->GetComponentBitmaps(skin_id::kPlaylistBackground));
  background->target_window = this;
  background->notify_window = this;

  bar = new CStaticEx;
  bar->style_flags |= STATIC_THREE_PIECE | STATIC_HANDLE | BASE_CACHE_BACKGROUND;
  bar->edge_mask = EDGE_BOTTOM;
  bar->Create(this, IDC_PLAYLIST_STATIC,
              wxRect(0, client.y - skin_bar.height(), client.x, skin_bar.height()));
  bar->SetBitmaps(storage->GetComponentBitmaps(skin_id::kPlaylistBar));
  bar->target_window = this;
  bar->notify_window = this;

  // 2. The list at its skin place, with the list component's images.
  list = new CSkinListCtrl;
  list->Create(this, IDC_PLAYLIST_LIST, WxRect(skin_list));
  // Without a main view the list gets an empty callback rather than one that would call through
  // null. The callback holds the bare view pointer, so the view has to live as long as the list
  // may call it.
  list->SetView(
      view ? view->ViewWindow() : nullptr,
      view ? std::function<int()>([link = view] { return link->HighlightedRow(); }) : nullptr);
  list->Setup(storage->GetComponentBitmaps(skin_id::kPlaylistList));

  // 3. Colours, font, styles and columns.
  list->SetColours(0x2C2630, 0xDEDEDE);
  list_font = wxFont(wxFontInfo(wxSize(0, 15)).FaceName("Arial"));
  list->SetListFont(list_font);
  list->SetRedraw(true);
  list->SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
  // Column 0 has no width, so the texts a user sees are those in columns 1 to 3.
  list->InsertColumn(0, "", COLUMN_LEFT, 0);
  list->InsertColumn(1, String(kColumnKind), COLUMN_CENTRE, 100);
  list->InsertColumn(2, String(kColumnStart), COLUMN_CENTRE, 200);
  list->InsertColumn(3, String(kColumnDuration), COLUMN_CENTRE, 120);
  list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) {
    if (e.GetIndex() >= 0 && view) view->PlayItem(static_cast<int>(e.GetIndex()));
  });
  // With header_rows {1, 0} and row_drive {3, 3} in the drive view, focus on row 0 calls
  // ShowDrive(3) and focus on row 1 calls ShowDrive(-1), although that clip also belongs to drive
  // 3.
  list->Bind(wxEVT_LIST_ITEM_FOCUSED, [this](wxListEvent& e) {
    if (!view || !drive_view) return;
    const int row = static_cast<int>(e.GetIndex());
    view->ShowDrive(IsDriveRow(row) ? DriveOfRow(row) : -1);
  });
  list->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent&) { ShowDriveViewMenu(); });

  // 5. The buttons on the bar, with tool tips.
  auto make_button = [this](int id, std::uint32_t component, const Rect& r, int tip) {
    auto* b = new CButtonEx;
    b->Create(bar, id, WxRect(r));
    b->SetBitmaps(storage->GetComponentBitmaps(component));
    b->notify_window = this;
    const std::string text = String(tip);
    if (!text.empty()) b->SetToolTip(wxString::FromUTF8(text));
    return b;
  };
  add_button = make_button(IDC_PLAYLIST_ADD, skin_id::kPlaylistAdd, skin_add, kTipAdd);
  delete_button =
      make_button(IDC_PLAYLIST_DELETE, skin_id::kPlaylistDelete, skin_delete, kTipDelete);
  close_button = make_button(IDC_PLAYLIST_CLOSE, skin_id::kPlaylistClose, skin_close, kTipClose);

  // 6. The counts line.
  counts = new CStaticEx;
  counts->style_flags |= STATIC_TEXT;
  counts->style_flags |= BASE_ASK_BACKGROUND;
  counts->font_face = "Arial Bold";
  counts->font_size = 80;
  counts->text_colour = 0xF0F0F0;
  counts->text_format = DT_SINGLELINE;
  counts->Create(bar, IDC_PLAYLIST_COUNTS, WxRect(skin_counts));
  counts->SetBitmaps(storage->GetComponentBitmaps(skin_id::kPlaylistCounts));
  counts->SetLabel(wxString::FromUTF8(KindCountsText(0, 0, 0, 0)));

  for (wxWindow* w : {static_cast<wxWindow*>(list), static_cast<wxWindow*>(background),
                      static_cast<wxWindow*>(bar), static_cast<wxWindow*>(add_button),
                      static_cast<wxWindow*>(delete_button), static_cast<wxWindow*>(close_button),
                      static_cast<wxWindow*>(counts)})
    HookKeys(w);
  if (list->scrollbar) HookKeys(list->scrollbar);
  // Set before the call below, since LayoutControls returns at once while it is false.
  built_ = true;
  LayoutControls();
}

// wxWidgets sends a key-up event to the focused window and does not pass it up to the parents, so
// the window and its controls each need this handler. A control added later needs the same call.
void PlaylistDlg::HookKeys(wxWindow* w) {
  w->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
    if (!PreTranslateKeyUp(e)) e.Skip();
  });
}

void PlaylistDlg::SetKindCounts(int normal, int event, int manual, int parking) {
  if (!counts) return;
  const std::string format = String(kKindCounts);
  // The text is kept because ShowFigures puts it back when a drive's figures go away. A missing
  // format string falls back to the default here, and KindCountsText does the same for one without
  // exactly four "%d".
  counts_text_ =
      KindCountsText(normal, event, manual, parking, format.empty() ? kKindCountsFormat : format);
  counts->SetLabel(wxString::FromUTF8(counts_text_));
  counts->Refresh(false);
}

void PlaylistDlg::ShowFigures(const std::string& text) {
  if (!counts) return;
  counts->SetLabel(wxString::FromUTF8(text.empty() ? counts_text_ : text));
  // The whole text when the line is too narrow for it.
  if (text.empty())
    counts->UnsetToolTip();
  else
    counts->SetToolTip(wxString::FromUTF8(text));
  counts->Refresh(false);
}

void PlaylistDlg::ShowDriveViewMenu() {
  wxMenu menu;
  const int id = IDC_PLAYLIST_DRIVES;
  std::string label = String(kMenuShowDrives);
  menu.AppendCheckItem(id, wxString::FromUTF8(label.empty() ? "Show drives" : label));
  menu.Check(id, drive_view);
  const int chosen = GetPopupMenuSelectionFromUser(menu, ScreenToClient(wxGetMousePosition()));
  // A dismissed menu gives wxID_NONE and changes nothing.
  if (chosen != id) return;
  drive_view = !drive_view;
  // The focus handler calls ShowDrive only while the flag is on, so the counts have to be put back
  // here.
  if (!drive_view) ShowFigures({});
  if (view) view->DriveViewChanged();
}

// header_rows and row_drive are filled from outside and can be shorter than the list, so a row
// past their end counts as no header and, in DriveOfRow, as drive -1.
bool PlaylistDlg::IsDriveRow(int row) const {
  return row >= 0 && row < static_cast<int>(header_rows.size()) && header_rows[row];
}

int PlaylistDlg::DriveOfRow(int row) const {
  return row >= 0 && row < static_cast<int>(row_drive.size()) ? row_drive[row] : -1;
}

// The buttons and the counts line are not placed here: as children of the bar they move with it.
void PlaylistDlg::LayoutControls() {
  if (!built_) return;
  const wxSize client = GetClientSize();
  const PlaylistLayout l =
      LayoutPlaylist(client.x, client.y, skin_bar.height(), skin_list, skin_window.height());
  background->SetSize(WxRect(l.background));
  bar->SetSize(WxRect(l.bar));
  list->PlaceWithScrollbar(WxRect(l.list));
  list->Refresh(false);
}

int PlaylistDlg::InsertItem(const std::string& text) {
  return list ? list->InsertItem(list->GetItemCount(), text) : -1;
}

void PlaylistDlg::SetItemText(int row, int column, const std::string& text) {
  if (list) list->SetItemText(row, column, text);
}

void PlaylistDlg::SetItemData(int row, const std::string* key) {
  if (list) list->SetItemData(row, key);
}

void PlaylistDlg::SetItemGroup(int row) {
  if (list) list->SetItemGroup(row);
}

// The cast holds because SetItemData accepts nothing but a std::string pointer; row data of
// another type set directly on the list would be misread here.
const std::string* PlaylistDlg::ItemKey(int row) const {
  return list ? static_cast<const std::string*>(list->GetItemData(row)) : nullptr;
}

void PlaylistDlg::OnCommand(wxCommandEvent& e) {
  switch (e.GetId()) {
    case IDC_PLAYLIST_ADD:
      ShowAddMenu();
      break;
    case IDC_PLAYLIST_DELETE:
      if (view) view->DeleteSelectedItems();
      break;
    case IDC_PLAYLIST_CLOSE:
      // The window is hidden, not destroyed, so its rows and controls are still there when it is
      // shown again.
      Hide();
      if (view) view->ShowPlaylistButton();
      break;
    default:
      e.Skip();
  }
}

// The menu runs on ids made by MenuItemId, and MenuCommand turns the choice back before it is
// sent. ProcessEvent runs the view's handler before this method returns.
void PlaylistDlg::ShowAddMenu() {
  wxMenu menu;
  menu.Append(MenuItemId(ID_OPEN_FOLDER), wxString::FromUTF8(String(kMenuFolder)));
  menu.Append(MenuItemId(ID_OPEN_FILES), wxString::FromUTF8(String(kMenuFiles)));
  const int chosen = GetPopupMenuSelectionFromUser(menu, ScreenToClient(wxGetMousePosition()));
  if (chosen == wxID_NONE || !view || !view->ViewWindow()) return;
  // The view handles the folder and file commands, by their own numbers.
  wxCommandEvent command(wxEVT_MENU, MenuCommand(chosen));
  view->ViewWindow()->GetEventHandler()->ProcessEvent(command);
}

// True stops the key before the focused control sees it. Delete acts and still returns false, so
// that key goes on to the control. Space is swallowed here, but its release still arrives and
// PreTranslateKeyUp acts on it.
bool PlaylistDlg::PreTranslateKeyDown(const wxKeyEvent& e) {
  const int key = e.GetKeyCode();
  if (key == WXK_F4 && e.AltDown()) {
    // This destroys the application's top window, not just the playlist.
    if (wxWindow* main = wxTheApp ? wxTheApp->GetTopWindow() : nullptr) main->Destroy();
    return true;
  }
  // The window never closes by keyboard.
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_ESCAPE || key == WXK_SPACE ||
      ((key == WXK_CANCEL || key == WXK_PAUSE) && e.ControlDown()))
    return true;
  if (key == WXK_DELETE || key == WXK_NUMPAD_DELETE) {
    if (view && !view->AnyPaneFullScreen()) {
      view->DeleteSelectedItems();
      LogDebug("DEL!!DEL!!DEL!!DEL!!\n");
    }
  }
  return false;
}

bool PlaylistDlg::PreTranslateKeyUp(const wxKeyEvent& e) {
  if (e.GetKeyCode() != WXK_SPACE) return false;
  if (view && view->ViewWindow()) SendSkinMessage(view->ViewWindow(), WM_TOGGLE_PLAY, 0, 0);
  LogDebug("VK_SPACE!!!!!!!!!!!!!!!!\n");
  return false;
}

void PlaylistDlg::BorderDown(int) { border_dragging = 1; }

void PlaylistDlg::BorderMove(int hit_code, const wxPoint& screen) {
  if (!border_dragging || hit_code < HIT_LEFT || hit_code > HIT_BOTTOM_RIGHT) return;
  // Each move starts again from the window's own rectangle, which the drag leaves alone until
  // BorderUp, so the edges not being dragged stay where they are.
  rubber_band = RubberBandRect(FromWx(GetScreenRect()), hit_code, screen.x, screen.y);
  if (!band_) band_ = std::make_unique<CRubberBand>(wxColour(0x7D, 0x7D, 0x7D));
  band_->ShowAt(WxRect(rubber_band));
}

void PlaylistDlg::BorderUp(int hit_code) {
  border_dragging = 0;
  Rect result;
  // A press and release without a move leaves an empty band; ResizeResult is then false and only
  // the clean-up below runs.
  if (ResizeResult(rubber_band, hit_code, skin_window.width(), skin_window.height(), &result)) {
    if (band_) band_->Hide();
    dragging = 0;  // a resize, not a move: no snapping to the owner
    SetSize(WxRect(result));
    rubber_band = Rect{};
    LayoutControls();
  }
  if (band_) band_->Hide();
  // Without this reset, a later click on the border without a move would apply the old band again.
  rubber_band = Rect{};
}

}  // namespace kavrin
