#pragma once
// The map feed of the main view: hands a clip's track to the map page once the map is
// ready and follows playback with the current-position marker. The view owns one.
#include <optional>
#include <ranges>
#include <string>
#include <vector>

#include "views/map_bridge.h"
#include "views/map_host.h"
#include "views/map_texts.h"

namespace kavrin {

class MapFeed {
 public:
  // -1: ask whether the map is ready; 1: ready, track texts pending; 0: track sent or none.
  int m_mapTrackState = 0;
  std::string m_pendingTrack;
  std::string m_pendingMarkers;
  int m_lastGpsIndex = -1;

  // A clip was opened. `fixes` may be empty. `track_length` is the range of the view's
  // position slider; `positions_per_fix` (slider units per second, normally the frame rate)
  // maps a clicked path marker to a slider position, 0 = track_length / fix count.
  void LoadDrivePath(MapBridge& map, std::vector<MapFix> fixes, int track_length,
                     double positions_per_fix = 0);
  template <std::ranges::contiguous_range Fixes>
  void LoadDrivePath(MapBridge& map, const Fixes& fixes, int track_length,
                     double positions_per_fix = 0) {
    std::vector<MapFix> v;
    v.reserve(std::ranges::size(fixes));
    for (const auto& fix : fixes) v.push_back(ToMapFix(fix));
    LoadDrivePath(map, std::move(v), track_length, positions_per_fix);
  }

  // One step at GPS index `index` (whole seconds of playback), or without index for a clip
  // that has no track.
  void MapFeedStep(MapHost& map, std::optional<int> index);

  // The tick's part: without a track, a step without index every tick; with one, a step
  // only when the second changed and has a fix. True when fix `position_seconds` was handed
  // on (the view then shows that fix's speed).
  bool OnTick(MapHost& map, int position_seconds);

  bool HasTrack() const { return !fixes_.empty(); }
  int FixCount() const { return static_cast<int>(fixes_.size()); }

 private:
  std::vector<MapFix> fixes_;
};

}  // namespace kavrin
