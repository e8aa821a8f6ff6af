// The main view's side of the drive view: filling the playlist by drives, showing a drive's
// figures and route when its row has the focus, and playing a drive from its header row.
#include "library/drive_rows.h"
#include "library/ui/playlist_dlg.h"
#include "shell/child_view.h"
#include "views/map_bg_dlg.h"
#include "views/map_dlg.h"

namespace kavrin {

void CChildView::FillPlaylistRows(int mask) {
  if (!m_playlist) return;
  m_playlist->row_drive.clear();
  m_playlist->header_rows.clear();
  if (!m_playlist->drive_view) {
    m_dataDir.FillPlaylist(m_playlist, mask);
    return;
  }
  m_drives = BuildDriveBook(m_dataDir, true);
  FillDrivePlaylist(m_dataDir, m_drives, m_playlist, mask, &m_playlist->row_drive,
                    &m_playlist->header_rows);
}

void CChildView::DriveViewChanged() { RefreshPlaylist(); }

void CChildView::ShowDrive(int drive) {
  if (!m_playlist) return;
  if (drive < 0 || drive >= static_cast<int>(m_drives.drives.size())) {
    m_playlist->ShowFigures({});
    return;
  }
  ComputeBookDrive(m_drives, m_dataDir, drive);
  const Drive& d = m_drives.drives[drive];
  m_playlist->ShowFigures(DriveFiguresText(m_dataDir, d, drive + 1));
}

int CChildView::PlayableRow(int row, int direction) const {
  // A drive's header row plays the drive: its first clip (or, going back, the clip before).
  if (!m_playlist || !m_playlist->IsDriveRow(row)) return row;
  while (row >= 0 && row < PlaylistRowCount() && m_playlist->IsDriveRow(row)) row += direction;
  return row >= 0 && row < PlaylistRowCount() ? row : -1;
}

}  // namespace kavrin
