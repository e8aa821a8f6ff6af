/*
 * Holds the fixes of a clip and plays them to the map, one step for each new second.
 * m_mapTrackState steers it: -1 asks again for readiness, 1 means the track is still to be drawn,
 * 0 leaves only the position to move.
 */
#include "views/map_feed.h"

namespace kavrin {

void MapFeed::LoadDrivePath(MapBridge& map, std::vector<MapFix> fixes, int track_length,
                            double positions_per_fix) {
  m_lastGpsIndex = -1;
  fixes_ = std::move(fixes);
  m_pendingTrack.clear();
  m_pendingMarkers.clear();
  if (fixes_.empty()) {
    m_mapTrackState = 0;
    map.RunScript(kShowNoticeTrue);
    return;
  }
  TrackTexts t =
      BuildTrackTexts(FixCount(), [this](int i) { return fixes_[static_cast<std::size_t>(i)]; });
  map.m_trackLength = track_length;
  // FixCount() is not 0 here, as the empty case has returned; 3000 positions over 100 fixes give
  // 30.
  map.m_positionsPerFix =
      positions_per_fix > 0 ? positions_per_fix : static_cast<double>(track_length) / FixCount();
  m_mapTrackState = map.IsMapReady();
  m_pendingTrack = std::move(t.path);
  m_pendingMarkers = std::move(t.markers);
}

void MapFeed::MapFeedStep(MapHost& map, std::optional<int> index) {
  if (!index || fixes_.empty()) {
    map.RunScript(kShowNoticeTrue);
    return;
  }
  if (*index < 0 || *index >= FixCount()) return;
  if (m_mapTrackState == -1) {
    m_mapTrackState = map.IsMapReady();
    // This step only asked for readiness; drawing and moving start with the next one.
    return;
  }
  if (m_mapTrackState == 1) {
    // A failed or offline draw leaves the state at 1, so the next step tries again.
    if (map.AddDrivePath(m_pendingTrack, m_pendingMarkers) == 1) m_mapTrackState = 0;
  }
  const MapFix& f = fixes_[static_cast<std::size_t>(*index)];
  if (f.valid) {
    if (map.MoveTo(f.latitude, f.longitude) == 1) map.RunScript(kShowNoticeFalse);
  } else {
    map.RunScript(kShowNoticeTrue);
  }
}

bool MapFeed::OnTick(MapHost& map, int position_seconds) {
  if (fixes_.empty()) {
    MapFeedStep(map, std::nullopt);
    return false;
  }
  if (position_seconds == m_lastGpsIndex) return false;
  m_lastGpsIndex = position_seconds;
  if (position_seconds < 0 || position_seconds >= FixCount()) return false;
  MapFeedStep(map, position_seconds);
  return true;
}

}  // namespace kavrin
