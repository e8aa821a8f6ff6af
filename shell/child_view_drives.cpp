// The main view's side of drives: the playlist by drives, a drive's figures under the list
// while its row has the focus, the current drive's route on the map (coloured by speed, the
// playing clip highlighted), a click on the route, and playing a drive from its header row.
#include "library/drive_rows.h"
#include "shell/child_view.h"
#include "skin/slider_ctrl_ex.h"
#include "views/drive_route.h"
#include "views/map_bg_dlg.h"
#include "views/map_dlg.h"
#include "views/playlist_dlg.h"

namespace kavrin {

namespace {
constexpr int kRouteRetryMs = 250;
}

void CChildView::FillPlaylistRows(int mask) {
  if (!m_satellites.playlist) return;
  m_satellites.playlist->row_drive.clear();
  m_satellites.playlist->header_rows.clear();
  // The grouping comes from the names alone; fixes are read when a drive is looked at.
  m_driveReader.Stop();
  m_drives = BuildDriveBook(m_dataDir, false);
  ++m_drivesGeneration;
  m_driveWants.clear();
  m_driveReading = false;
  m_routeDrive = m_focusedDrive = -1;
  if (!m_satellites.playlist->drive_view) {
    m_dataDir.FillPlaylist(m_satellites.playlist, mask);
  } else {
    FillDrivePlaylist(m_dataDir, m_drives, m_satellites.playlist, mask,
                      &m_satellites.playlist->row_drive, &m_satellites.playlist->header_rows);
  }
  if (!m_playback.current_key.empty()) DriveClipOpened(m_playback.current_key);
  // The headers' distances, drive after drive.
  if (m_satellites.playlist->drive_view)
    for (int d = 0; d < static_cast<int>(m_drives.drives.size()); ++d) RequestDrive(d, WANT_HEADER);
}

void CChildView::DriveViewChanged() { RefreshPlaylist(); }

void CChildView::ShowDrive(int drive) {
  if (!m_satellites.playlist) return;
  m_focusedDrive = drive;
  if (drive < 0 || drive >= static_cast<int>(m_drives.drives.size())) {
    m_focusedDrive = -1;
    m_satellites.playlist->ShowFigures({});
    // The map goes back to the drive of the clip playing.
    if (!m_playback.current_key.empty()) DriveClipOpened(m_playback.current_key);
    return;
  }
  m_routeDrive = drive;
  RequestDrive(drive, WANT_FIGURES | WANT_ROUTE | WANT_FIT);
}

void CChildView::RequestDrive(int drive, int wants) {
  if (drive < 0 || drive >= static_cast<int>(m_drives.drives.size())) return;
  if (m_drives.drives[drive].computed) {
    ApplyDrive(drive, wants);
    return;
  }
  m_driveWants[drive] |= wants;
  ReadNextDrive();
}

void CChildView::ReadNextDrive() {
  while (!m_driveReading && !m_driveWants.empty()) {
    // What the user looks at first, then the headers in order.
    auto next = m_driveWants.begin();
    for (auto it = m_driveWants.begin(); it != m_driveWants.end(); ++it)
      if (it->second & (WANT_FIGURES | WANT_ROUTE)) {
        next = it;
        break;
      }
    const int drive = next->first;
    auto sources = MissingFixSources(m_drives, m_dataDir, drive);
    if (sources.empty()) {
      const int wants = next->second;
      m_driveWants.erase(next);
      ComputeBookDrive(m_drives, m_dataDir, drive);
      ApplyDrive(drive, wants);
      continue;
    }
    m_driveReading = true;
    const int generation = m_drivesGeneration;
    m_driveReader.Start(std::move(sources), [this, generation, drive](DriveReader::Result r) {
      auto fixes = std::make_shared<DriveReader::Result>(std::move(r));
      CallAfter([this, generation, drive, fixes] { DriveRead(generation, drive, *fixes); });
    });
  }
}

void CChildView::DriveRead(int generation, int drive, DriveReader::Result& fixes) {
  if (generation != m_drivesGeneration) return;  // the list changed meanwhile
  m_driveReading = false;
  for (auto& [clip, f] : fixes) {
    m_drives.fixes[clip] = std::move(f);
    m_drives.fixes_read[clip] = 1;
  }
  int wants = 0;
  if (auto it = m_driveWants.find(drive); it != m_driveWants.end()) {
    wants = it->second;
    m_driveWants.erase(it);
  }
  ComputeBookDrive(m_drives, m_dataDir, drive);
  ApplyDrive(drive, wants);
  ReadNextDrive();
}

void CChildView::ApplyDrive(int drive, int wants) {
  const Drive& d = m_drives.drives[drive];
  if ((wants & WANT_HEADER) && m_satellites.playlist && m_satellites.playlist->list) {
    for (int r = 0; r < PlaylistRowCount(); ++r)
      if (m_satellites.playlist->IsDriveRow(r) && m_satellites.playlist->DriveOfRow(r) == drive) {
        m_satellites.playlist->SetItemText(r, 3, DriveLengthText(m_dataDir, d));
        m_satellites.playlist->list->Refresh(false);
      }
  }
  if ((wants & WANT_FIGURES) && m_focusedDrive == drive && m_satellites.playlist)
    m_satellites.playlist->ShowFigures(DriveFiguresText(m_dataDir, d));
  if ((wants & WANT_ROUTE) && m_routeDrive == drive) ShowDriveOnMap(drive, wants & WANT_FIT);
}

int CChildView::PlayableRow(int row, int direction) const {
  // A drive's header row plays the drive: its first clip (or, going back, the clip before).
  if (!m_satellites.playlist || !m_satellites.playlist->IsDriveRow(row)) return row;
  while (row >= 0 && row < PlaylistRowCount() && m_satellites.playlist->IsDriveRow(row))
    row += direction;
  return row >= 0 && row < PlaylistRowCount() ? row : -1;
}

void CChildView::InitDriveRoute() {
  m_routeTimer.SetOwner(this);
  Bind(
      wxEVT_TIMER, [this](wxTimerEvent&) { SendDriveRoute(); }, m_routeTimer.GetId());
  if (m_satellites.map_frame && m_satellites.map_frame->m_mapPage)
    m_satellites.map_frame->m_mapPage->on_route_click = [this](double lat, double lng) {
      // Not from inside the browser's message handler: opening a clip runs a while.
      CallAfter([this, lat, lng] { RouteClicked(lat, lng); });
    };
}

void CChildView::ShowDriveOnMap(int drive, bool fit) {
  if (drive < 0 || drive >= static_cast<int>(m_drives.drives.size())) return;
  const Drive& d = m_drives.drives[drive];
  if (!d.computed) return;
  std::vector<RouteFix> route;
  route.reserve(d.route.size());
  for (const RoutePoint& p : d.route)
    route.push_back({p.latitude, p.longitude, p.speed_kmh, p.clip, p.jump});
  std::string unit = String(drive_text::kSpeedUnit);
  m_routeScript =
      DriveRouteScript(route, static_cast<int>(d.clips.size()), unit.empty() ? "km/h" : unit, fit);
  m_routeDrive = drive;
  SendDriveRoute();
}

void CChildView::SendDriveRoute() {
  MapDlg* map = m_satellites.map_frame ? m_satellites.map_frame->m_mapPage : nullptr;
  if (!map || m_routeScript.empty()) {
    m_routeTimer.Stop();
    return;
  }
  // The map exists only once its page has loaded; until then, ask again shortly.
  if (!map->MapLoaded()) {
    if (!m_routeTimer.IsRunning()) m_routeTimer.Start(kRouteRetryMs);
    return;
  }
  m_routeTimer.Stop();
  map->RunScript(m_routeScript);
  map->RunScript(HighlightClipScript(m_routeClip));
  m_routeScript.clear();
}

void CChildView::DriveClipOpened(const std::string& key) {
  const int drive = DriveOfKey(m_drives, key);
  if (drive < 0) return;
  const Drive& d = m_drives.drives[drive];
  m_routeClip = -1;
  for (int n = 0; n < static_cast<int>(d.clips.size()); ++n)
    if (m_drives.clips[d.clips[n]].key == key) m_routeClip = n;
  if (drive != m_routeDrive) {
    m_routeDrive = drive;
    RequestDrive(drive, WANT_ROUTE);
  } else if (m_routeScript.empty()) {
    if (MapDlg* map = m_satellites.map_frame ? m_satellites.map_frame->m_mapPage : nullptr)
      map->RunScript(HighlightClipScript(m_routeClip));
  }
}

void CChildView::RouteClicked(double latitude, double longitude) {
  if (m_routeDrive < 0 || m_routeDrive >= static_cast<int>(m_drives.drives.size())) return;
  const Drive& d = m_drives.drives[m_routeDrive];
  std::vector<RouteFix> route;
  route.reserve(d.route.size());
  for (const RoutePoint& p : d.route) route.push_back({p.latitude, p.longitude, 0, p.clip, false});
  const int nearest = NearestRouteFix(route, latitude, longitude);
  if (nearest < 0) return;
  const RoutePoint& p = d.route[nearest];
  const std::string key = m_drives.clips[d.clips[p.clip]].key;
  const int fix = p.index;
  auto seek = [this, fix] {
    MapDlg* map = m_satellites.map_frame ? m_satellites.map_frame->m_mapPage : nullptr;
    const double per_fix = map && map->m_positionsPerFix > 0 ? map->m_positionsPerFix : 1;
    const int max = m_positionSlider ? m_positionSlider->range_max : 0;
    SeekToSlider(std::min(max, static_cast<int>(fix * per_fix)));
  };
  if (key != m_playback.current_key || (!m_playback.front && !m_playback.rear)) {
    // Open the clip the place belongs to; its row may be hidden by the kind filter.
    int row = -1;
    for (int r = 0; r < PlaylistRowCount() && row < 0; ++r) {
      const std::string* k = m_satellites.playlist ? m_satellites.playlist->ItemKey(r) : nullptr;
      if (k && *k == key) row = r;
    }
    if (row < 0 || !PlayItem(row)) return;
  }
  seek();
}

}  // namespace kavrin
