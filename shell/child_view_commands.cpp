// Commands of the main view: buttons, menus, the clip list, the secondary windows, memory-card
// detection and full screen.
#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <filesystem>
#include <string>
#include <utility>

#include "defog/defog_dlg.h"
#include "engine/coordination.h"
#include "engine/player.h"
#include "engine/video_state.h"
#include "engine/view_window.h"
#include "library/string_ids.h"
#include "platform/drives.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "shell/about_dlg.h"
#include "shell/child_view.h"
#include "shell/shell_shared.h"
#include "shell/view_rules.h"
#include "skin/button_ex.h"
#include "skin/res_storage.h"
#include "skin/skin_components.h"
#include "views/loading_dialogs.h"
#include "views/map_bg_dlg.h"
#include "views/playlist_dlg.h"
#include "views/sensor_dlg.h"

namespace kavrin {

// Routes button and menu ids to the main view's actions and carries out those that concern the
// clip list, the secondary windows, start-up and full screen. Refreshes of the list go through
// ShowKind, which refills the rows and then has ReselectCurrent find the playing clip again by its
// key, because row numbers do not survive a refill. DetectCard picks what to open at start, and
// folders are then loaded in a modal window that works on this view. SetFullScreen saves the
// window's place on the way in and needs it on the way out, together with the notes
// HideSecondaryWindows leaves for RestoreSecondaryWindows.
void CChildView::OnButton(wxCommandEvent& e) {
  // The defog window is modal in effect.
  if (m_satellites.defog && m_satellites.defog->IsShown()) return;
  switch (e.GetId()) {
    case IDC_CLOSE:
      KeepScreenSaverAway(false);
      if (wxWindow* top = wxTheApp->GetTopWindow()) top->Close();
      break;
    case IDC_MINIMISE:
      if (auto* frame = dynamic_cast<wxTopLevelWindow*>(GetParent())) frame->Iconize(true);
      break;
    case IDC_SENSOR:
      ToggleSlideWindow(m_satellites.sensor, skin_id::kSensorWindow, TIMER_SENSOR_PLACE);
      break;
    case IDC_PLAYLIST:
      // Unlike the sensor and map buttons this one only opens: a playlist already shown is left
      // alone, so the hiding branch of ToggleSlideWindow is not reached from here.
      if (m_satellites.playlist && !m_satellites.playlist->IsShown())
        ToggleSlideWindow(m_satellites.playlist, skin_id::kPlaylistWindow, TIMER_PLAYLIST_PLACE);
      break;
    case IDC_PREVIOUS:
      PlayPrevious();
      break;
    case IDC_PLAY:
      Play();
      break;
    case IDC_PAUSE:
      Pause();
      break;
    case IDC_STOP:
      Stop(false);
      break;
    case IDC_NEXT:
      PlayNext();
      break;
    case IDC_STEP:
      StepFrame();
      break;
    case IDC_CAPTURE:
      ShowCaptureMenu();
      break;
    case IDC_MAP:
      ToggleSlideWindow(m_satellites.map_frame, skin_id::kMapFrame, TIMER_MAP_PLACE);
      break;
    case IDC_DEFOG:
      OpenDefog();
      break;
    case IDC_ABOUT: {
      CAboutDlg about(this, m_languageId);
      about.ShowModal();
      break;
    }
    default:
      e.Skip();
  }
}

// An id below ID_KIND_NORMAL is taken for a popup item and turned back by MenuCommand, so a
// command number handled here must not lie below ID_KIND_NORMAL.
void CChildView::OnMenu(wxCommandEvent& e) {
  // The view's own popup menus carry item ids; other windows send the command numbers.
  const int id = e.GetId() < ID_KIND_NORMAL ? MenuCommand(e.GetId()) : e.GetId();
  switch (id) {
    case ID_KIND_NORMAL:
      ShowKind(KIND_NORMAL);
      break;
    case ID_KIND_EVENT:
      ShowKind(KIND_EVENT);
      break;
    case ID_KIND_PARKING:
    case ID_KIND_PARKING2:
      ShowKind(KIND_PARKING);
      break;
    case ID_KIND_ALL:
      ShowKind(KIND_ALL);
      break;
    case ID_KIND_MANUAL:
      ShowKind(KIND_MANUAL);
      break;
    case ID_BROWSE_FOLDER:
      BrowseForFolder();
      break;
    case ID_OPEN_VIDEO_FILES:
      OpenVideoFiles();
      break;
    case ID_SAVE_SNAPSHOT:
      SaveSnapshot();
      break;
    case ID_PRINT_SNAPSHOT:
      PrintSnapshot();
      break;
    default:
      e.Skip();
  }
}

// A null window, or one that is not a CSlideSon, is ignored. A shown window is hidden at once; a
// hidden one is placed first and the rest is left to its timer. A timer id other than the sensor's
// or the map's falls to the playlist timer.
void CChildView::ToggleSlideWindow(wxWindow* window, std::uint32_t component, int timer) {
  auto* son = dynamic_cast<CSlideSon*>(window);
  if (!son) return;
  if (son->IsShown()) {
    son->Hide();
    return;
  }
  son->PlaceAt(m_skin->GetComponentWxRect(component));
  wxTimer* t = timer == TIMER_SENSOR_PLACE ? &m_sensorTimer
               : timer == TIMER_MAP_PLACE  ? &m_mapTimer
                                           : &m_playlistTimer;
  // One shot after a millisecond, so it fires from the event loop once the click has been handled.
  t->StartOnce(1);
}

// The mask picks the kinds of clips listed. FillPlaylistRows also rebuilds the drives and drops
// their pending reads, so even a mere change of filter starts that work again.
void CChildView::ShowKind(int mask) {
  if (!m_satellites.playlist || !m_satellites.playlist->list) return;
  m_satellites.playlist->list->DeleteAllItems();
  FillPlaylistRows(mask);
  ReselectCurrent();
}

// Example: the playing clip was row 5 and a filter moves it to row 2, so both indexes become 2; if
// the filter hides it, both stay -1.
void CChildView::ReselectCurrent() {
  // The playing row moves with the list (filters, deletes, additions): next, previous and
  // the end of a clip count from it. A clip the list no longer shows has no row.
  m_playback.highlight_index = -1;
  // With no current key the index keeps its old value; only the highlight is dropped.
  if (!m_playback.current_key.empty()) m_playback.current_index = -1;
  if (!m_satellites.playlist || !m_satellites.playlist->list) return;
  const int rows = m_satellites.playlist->list->GetItemCount();
  for (int r = 0; r < rows && !m_playback.current_key.empty(); ++r) {
    const std::string* key = m_satellites.playlist->ItemKey(r);
    if (key && *key == m_playback.current_key) {
      m_playback.highlight_index = m_playback.current_index = r;
      SelectRow(r);
      break;
    }
  }
  RepaintPlaylist();
}

// Goes back to all kinds, whatever filter was chosen before. The hint comes last because it
// depends on the number of rows just filled in.
void CChildView::RefreshPlaylist() {
  ShowKind(KIND_ALL);
  const KindCounts c = m_dataDir.CountKinds();
  if (m_satellites.playlist)
    m_satellites.playlist->SetKindCounts(c.normal, c.event, c.manual, c.parking);
  UpdateEmptyHint();
}

// Set m_emptyCause before calling this, as the hint is worked out from the cause, the folder, the
// row count and whether a clip is open. An unchanged hint returns early, which saves the log line
// and the repaint.
void CChildView::UpdateEmptyHint() {
  const EmptyHint hint = EmptyStateHint(m_emptyCause, m_emptyFolder, PlaylistRowCount(),
                                        m_playback.front || m_playback.rear);
  if (hint == m_emptyHint) return;
  m_emptyHint = hint;
  LogDebug("CChildView: empty hint " + std::to_string(hint.reason) + " " +
           std::to_string(hint.action) + "\n");
  m_frontPane.SetCursor(hint.shown() ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
  m_frontPane.Refresh();
}

// Takes screen coordinates, while PopupMenu wants them relative to the view. The ids are wrapped
// by MenuItemId and OnMenu unwraps them.
void CChildView::ShowKindMenu(int x, int y) {
  wxMenu menu;
  menu.Append(MenuItemId(ID_KIND_ALL), wxString::FromUTF8(String(IDS_KIND_MENU_ALL)));
  menu.Append(MenuItemId(ID_KIND_NORMAL), wxString::FromUTF8(String(IDS_KIND_NORMAL)));
  menu.Append(MenuItemId(ID_KIND_EVENT), wxString::FromUTF8(String(IDS_KIND_EVENT)));
  menu.Append(MenuItemId(ID_KIND_MANUAL), wxString::FromUTF8(String(IDS_KIND_MANUAL)));
  // The fifth item names the parking recordings, so it shows them.
  menu.Append(MenuItemId(ID_KIND_PARKING), wxString::FromUTF8(String(IDS_KIND_MENU_PARKING)));
  PopupMenu(&menu, ScreenToClient(wxPoint(x, y)));
}

// Gives 1 only when the folder was scanned and the list refreshed. An empty path changes nothing,
// but a folder refused later has already stopped the clip.
int CChildView::OpenFolder(const std::string& path) {
  if (path.empty()) return 0;
  // Recorded before the checks, so a refused folder still leaves its reason for the next
  // UpdateEmptyHint.
  m_emptyCause = EmptyCause::kFolder;
  m_emptyFolder = FolderHasNoEntries(path);
  Stop(false);
  if (!DataDirStruct::IsRecorderRoot(path)) return 0;
  if (!m_dataDir.ScanRecorderFolders(path)) return 0;
  RefreshPlaylist();
  return 1;
}

// The 1 only says that the path was not empty, not that files were found. Counts and hint are not
// brought up to date here.
int CChildView::AddFolderFiles(const std::string& path) {
  if (path.empty()) return 0;
  m_dataDir.AddFolderEntries(path, m_satellites.playlist);
  return 1;
}

void CChildView::AddDialogFiles(wxFileDialog* dialog) {
  if (!dialog) return;
  wxArrayString paths;
  dialog->GetPaths(paths);
  // The files are added one by one and the list is refreshed once after the last.
  for (const wxString& p : paths) m_dataDir.AddRecording(p.utf8_string(), m_satellites.playlist);
  RefreshPlaylist();
  TellWriteProtected();
}

// ShowModal returns when the loading window has closed, so callers can go on to use the rows. The
// fields have to be set before it, since the window runs inside that call.
void CChildView::RunFolderLoading(const std::string& path) {
  CFileLoading loading(this);
  loading.view = this;
  loading.mode = LOAD_FOLDER;
  loading.folder_path = path;
  loading.ShowModal();
  TellWriteProtected();
}

void CChildView::TellWriteProtected() {
  // Once per opening, after the loading window is gone.
  if (!m_dataDir.write_protected_unrepaired.empty()) {
    // Cleared before the box opens: the box handles events while it waits, and a second call in
    // that time must not repeat the message.
    m_dataDir.write_protected_unrepaired.clear();
    ShowMessageBox(String(IDS_CARD_WRITE_PROTECTED));
  }
  if (!m_dataDir.write_failed_unrepaired.empty()) {
    m_dataDir.write_failed_unrepaired.clear();
    ShowMessageBox(String(IDS_CARD_WRITE_FAILED));
  }
}

// The flag is 1 only after DetectCard found nothing to open. It is reset before the windows are
// shown, so a later browse does not dock them again.
void CChildView::ShowDeferredWindows() {
  if (m_windowsDeferred != 1) return;
  m_windowsDeferred = 0;
  ShowSecondaryWindows();
}

void CChildView::ShowSecondaryWindows() {
  // Docked below the main window, as their buttons bring them.
  const std::pair<CSlideSon*, std::uint32_t> windows[] = {
      {m_satellites.sensor, skin_id::kSensorWindow},
      {m_satellites.map_frame, skin_id::kMapFrame},
      {m_satellites.playlist, skin_id::kPlaylistWindow}};
  for (const auto& [son, component] : windows) {
    if (!son) continue;
    son->PlaceAt(m_skin->GetComponentWxRect(component));
    son->SlideIn();
    // A window centred before it was first shown is centred again when it maps; once shown
    // it stays where it is put.
    const wxPoint docked = son->GetPosition();
    // One pixel down and back: the first step makes the second a real change of position rather
    // than a move to where the window already is.
    son->Move(docked + wxPoint(0, 1));
    son->Move(docked);
  }
  // The button is there to bring the playlist, so it goes while the playlist is shown;
  // ShowPlaylistButton brings it back.
  if (m_playlistButton && m_satellites.playlist && m_satellites.playlist->IsShown())
    m_playlistButton->Hide();
}

void CChildView::BrowseForFolder() {
  m_browsePath.clear();
  wxDirDialog dialog(this, wxString::FromUTF8(String(IDS_BROWSE_FOLDER_TITLE)), wxEmptyString,
                     wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  const int result = dialog.ShowModal();
  if (!HasFocus()) SetFocus();
  // Read and cleared in one step, whichever way the dialog ended, so only the first browse after a
  // missing card can report kNoCard.
  const bool after_no_card = std::exchange(m_browseAfterNoCard, false);
  if (result == wxID_OK) {
    m_browsePath = dialog.GetPath().utf8_string();
    RunFolderLoading(m_browsePath);
  } else {
    // Without a card at start that is the news; later the list stays as it was.
    m_emptyCause = after_no_card ? EmptyCause::kNoCard : EmptyCause::kCancelled;
    UpdateEmptyHint();
  }
  // Reached on cancel too: the secondary windows held back at start appear even if no folder was
  // chosen.
  ShowDeferredWindows();
}

void CChildView::OpenVideoFiles() {
  wxFileDialog dialog(this, wxEmptyString, wxEmptyString, wxEmptyString, kOpenVideoFilesWildcard,
                      wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
  const int result = dialog.ShowModal();
  if (!HasFocus()) SetFocus();
  // A cancel here leaves the list and the hint as they are, unlike in BrowseForFolder.
  if (result != wxID_OK) return;
  CFileLoading loading(this);
  loading.view = this;
  loading.mode = LOAD_DIALOG_FILES;
  // The loading window gets a bare pointer; it stays valid because the dialog lives until this
  // method returns, after the modal loop.
  loading.file_dialog = &dialog;
  loading.ShowModal();
}

// Returns 0 when rows were removed and 1 when nothing was done: no list, no selection, or the
// question not answered with yes. A single row goes without a question.
int CChildView::DeleteSelectedItems() {
  if (!m_satellites.playlist || !m_satellites.playlist->list) return 1;
  CSkinListCtrl* list = m_satellites.playlist->list;
  const int count = list->GetSelectedCount();
  if (count == 0) return 1;
  if (count > 1) {
    // Only the rows go; the question says so, and how many.
    std::string text = String(262);
    if (const auto at = text.find("%d"); at != std::string::npos)
      text.replace(at, 2, std::to_string(count));
    if (ShowMessageBox(text, wxYES_NO, this) != wxID_YES) return 1;
  }
  EnterBusy();
  // The search starts from the top each time because a deletion shifts the rows below. With rows 2
  // and 4 selected, 2 goes first, the old 4 becomes 3, and the next search finds it there.
  for (int r = list->GetNextSelected(-1); r >= 0; r = list->GetNextSelected(-1)) {
    const std::string* key_ref = m_satellites.playlist->ItemKey(r);
    // A copy, since the key is still needed after the row is deleted. A row without a key yields
    // an empty string and is only taken off the list.
    const std::string key = key_ref ? *key_ref : std::string();
    if (!key.empty() && key == m_playback.current_key && (m_playback.front || m_playback.rear))
      Stop(false);
    // The row goes first: it refers to the key the library frees.
    list->DeleteItem(r);
    if (!key.empty()) m_dataDir.RemoveClip(key);
  }
  // Set before the refresh, which ends by working out the hint from it.
  m_emptyCause = EmptyCause::kListCleared;
  RefreshPlaylist();
  LeaveBusy();
  return 0;
}

void CChildView::OpenDefog() {
  if (!m_playback.front && !m_playback.rear) {
    ShowMessageBox(String(IDS_DEFOG_NO_CLIP));
    return;
  }
  // Full screen is left first, which brings back the secondary windows it had hidden. If no pane
  // is full screen, the call only notes the monitor's area.
  SetFullScreen(false, FullscreenChannel());
  Pause();
  if (!m_satellites.defog) return;
  // Taken after the pause, so the pictures do not run on while they are captured. Either channel
  // may be missing, but not both.
  std::optional<DibBitmap> front = CaptureBitmap(m_playback.front);
  std::optional<DibBitmap> rear = CaptureBitmap(m_playback.rear);
  m_satellites.defog->SetPictures(std::move(front), std::move(rear));
  m_satellites.defog->initial_name = SnapshotInitialName();
  m_satellites.defog->Refresh();
  m_satellites.defog->Show();
  m_satellites.defog->Raise();
}

void CChildView::ShowCaptureMenu() {
  if (!m_playback.front && !m_playback.rear) return;
  wxMenu menu;
  menu.Append(MenuItemId(ID_SAVE_SNAPSHOT), wxString::FromUTF8(String(IDS_CAPTURE_SAVE)));
  menu.Append(MenuItemId(ID_PRINT_SNAPSHOT), wxString::FromUTF8(String(IDS_CAPTURE_PRINT)));
  PopupMenu(&menu);
  // The menu held the pointer, so the button that opened it never saw it leave.
  ForgetHoverAwayFromPointer({m_captureButton, m_controlBar.capture_button});
}

// Null entries are skipped. Pointer and rectangles are both in screen coordinates, and a window
// still under the pointer keeps its hover.
void CChildView::ForgetHoverAwayFromPointer(std::initializer_list<CBaseWnd*> windows) {
  const wxPoint pointer = wxGetMousePosition();
  for (CBaseWnd* w : windows)
    if (w && w->hovering && !w->GetScreenRect().Contains(pointer)) w->OnLeave();
}

// Channel 0 is the front pane and 1 the rear; any other value means neither fills the screen.
bool CChildView::AnyPaneFullScreen() {
  const int channel = FullscreenChannel();
  return channel == 0 || channel == 1;
}

void CChildView::ShowPlaylistButton() {
  if (m_playlistButton) m_playlistButton->Show();
}

// ---------------------------------------------------------------------------------------------
// Memory card

void CChildView::OpenCommandLine(const CommandLineOpen& open) {
  if (open.empty()) return;
  // The folder is loaded first, so that the named files can be looked for among its rows.
  RunFolderLoading(open.folder);
  m_windowsDeferred = 0;
  ShowSecondaryWindows();
  // Rows are found by the recording's file; one the folder did not list is added.
  auto row_of = [this](const std::string& file) {
    std::error_code ec;
    // Both paths are made canonical before they are compared, so "a/../b.mp4" and "b.mp4" count as
    // one file.
    const auto wanted = std::filesystem::weakly_canonical(file, ec);
    for (int r = 0; m_satellites.playlist && r < PlaylistRowCount(); ++r) {
      const std::string* key = m_satellites.playlist->ItemKey(r);
      const std::string* path = key ? m_dataDir.GetClipPath(*key) : nullptr;
      if (path && std::filesystem::weakly_canonical(*path, ec) == wanted) return r;
    }
    return -1;
  };
  bool added = false;
  for (const std::string& file : open.files)
    if (row_of(file) < 0) added |= m_dataDir.AddRecording(file, m_satellites.playlist) == 1;
  if (added) RefreshPlaylist();
  // Looked up after the refresh, as added files change the row numbers. Without named files the
  // first row is taken, and also when the named one cannot be found; an empty list plays nothing.
  int row = open.files.empty() ? 0 : row_of(open.files.front());
  if (row < 0 && PlaylistRowCount() > 0) row = 0;
  if (row >= 0 && row < PlaylistRowCount()) CallAfter([this, row] { PlayItem(row); });
}

void CChildView::DetectCard() {
  // What the command line names is opened as the card would be, and its clip starts, as when
  // the user picks a folder to watch.
  if (!m_commandLineOpen.empty()) {
    OpenCommandLine(m_commandLineOpen);
    return;
  }
  const std::vector<DriveInfo> drives = ListDrives();
  const int card = FindCardDrive(drives);
  if (card >= 0) {
    RunFolderLoading(drives[card].root);
    m_windowsDeferred = 0;
    ShowSecondaryWindows();
    return;
  }
  // Both flags must be set before BrowseForFolder, which reads them before it returns: one for the
  // reason shown on cancel, one for the windows still to come.
  m_windowsDeferred = 1;
  m_browseAfterNoCard = true;
  BrowseForFolder();
}

// ---------------------------------------------------------------------------------------------
// Full screen

void CChildView::HideSecondaryWindows() {
  // RestoreSecondaryWindows uses the same order, and index 2 has to stay the defog window. A
  // second call without a restore between them would note every window as hidden.
  wxWindow* const windows[4] = {m_satellites.map_frame, m_satellites.sensor, m_satellites.defog,
                                m_satellites.playlist};
  for (int i = 0; i < 4; ++i) {
    m_secondaryShown[i] = windows[i] && windows[i]->IsShown();
    if (windows[i]) windows[i]->Hide();
  }
}

void CChildView::RestoreSecondaryWindows() {
  wxWindow* const windows[4] = {m_satellites.map_frame, m_satellites.sensor, m_satellites.defog,
                                m_satellites.playlist};
  for (int i = 0; i < 4; ++i)
    if (windows[i] && m_secondaryShown[i]) windows[i]->Show();
  // Raised last, because the playlist is shown after it and could cover it.
  if (m_satellites.defog && m_secondaryShown[2]) m_satellites.defog->Raise();
}

// The monitor's area as SetFullScreen last noted it, not read afresh.
wxRect CChildView::FullScreenPaneArea() const {
  return wxRect(shell_shared.fullscreen_left, shell_shared.fullscreen_top,
                shell_shared.fullscreen_width, shell_shared.fullscreen_height);
}

// Returns 0 for a channel other than 0 or 1, after noting the monitor's area, and otherwise 1. P
// and p are the pane and player of the channel, Q and q those of the other; either player may be
// null.
int CChildView::SetFullScreen(bool on, int channel) {
  int monitor = wxDisplay::GetFromWindow(this);
  if (monitor == wxNOT_FOUND) monitor = 0;
  const wxRect area = wxDisplay(static_cast<unsigned>(monitor)).GetGeometry();
  shell_shared.fullscreen_left = area.x;
  shell_shared.fullscreen_top = area.y;
  shell_shared.fullscreen_width = area.width;
  shell_shared.fullscreen_height = area.height;
  if (channel != 0 && channel != 1) return 0;
  // However it ends, the read-outs follow: over the picture in full screen, else below it.
  struct ReadoutsAfter {
    CChildView* view;
    ~ReadoutsAfter() {
      // Once the panes have their new sizes.
      view->CallAfter([v = view] { v->ShowTime(); });
    }
  } readouts_after{this};

  MovieWndDlg& P = channel == 0 ? m_frontPane : m_rearPane;
  MovieWndDlg& Q = channel == 0 ? m_rearPane : m_frontPane;
  VideoState* p = channel == 0 ? m_playback.front : m_playback.rear;
  VideoState* q = channel == 0 ? m_playback.rear : m_playback.front;
  wxWindow* frame = GetParent();
  P.m_fullScreen = on ? 1 : 0;
  auto restore_frame = [&] {
    frame->SetSize(m_placeX, m_placeY, m_savedWindowRect.width(), m_savedWindowRect.height());
    Relayout();
  };
  if (p) {
    // The other channel stops drawing while this one fills the screen and draws again afterwards.
    if (q) q->display_enabled.store(on ? 0 : 1);
    player_set_fullscreen(p, on ? 1 : 0);
    if (on) {
      const wxRect r = GetScreenRect();
      // Saved before anything is resized, as left, top, right and bottom: a view of 900 by 600 at
      // (100, 50) gives 100, 50, 1000, 650. The frame's own origin is kept apart in m_placeX and
      // m_placeY.
      m_savedWindowRect = {r.x, r.y, r.x + r.width, r.y + r.height};
      const wxPoint origin = frame->GetPosition();
      m_placeX = origin.x;
      m_placeY = origin.y;
      m_controlBar.PlaceForFullScreen();
      // Outside full screen the skin's size is the frame's minimum; it is lifted here so the frame
      // can take the size of any monitor, and set again on the way out.
      frame->SetMinSize(wxDefaultSize);
      frame->SetSize(area);
      frame->Raise();
      SetSize(0, 0, area.width, area.height);
      P.SetSize(0, 0, area.width, area.height);
      Q.SetSize(0, 0, 0, 0);
      Q.Hide();
      P.Raise();
      HideSecondaryWindows();
      player_set_zoom(0, p, 0, 0, 0, 0);
      P.Refresh();
      p->display_enabled.store(1);
      return 1;
    }
    m_controlBar.Hide();
    frame->SetMinSize(wxSize(shell_shared.skin_width, shell_shared.skin_height));
    restore_frame();
    if (q) player_refresh(q, 1);
    Q.Refresh();
    wxMilliSleep(100);
    Q.Show();
    RestoreSecondaryWindows();
    if (channel == 0) P.Refresh();
    return 1;
  }
  m_controlBar.Hide();
  player_set_fullscreen(nullptr, on ? 1 : 0);
  frame->SetMinSize(wxSize(shell_shared.skin_width, shell_shared.skin_height));
  // Empty until full screen has been entered with a clip, and then there is no place to go back
  // to.
  if (!m_savedWindowRect.empty()) restore_frame();
  Q.Show();
  RestoreSecondaryWindows();
  return 1;
}

}  // namespace kavrin
