#pragma once
// Script texts the host runs in the map page, and the two track texts built once per clip.
// Numbers are always written with a point: the page reads them as script numbers, whatever
// the process locale says.
#include <functional>
#include <ranges>
#include <span>
#include <string>

namespace kavrin {

inline constexpr const char kShowNoticeTrue[] = "javascript:ShowNotice(true);";
inline constexpr const char kShowNoticeFalse[] = "javascript:ShowNotice(false);";

// One GPS fix as the map sees it.
struct MapFix {
  bool valid = false;  // status 'A' from an RMC sentence
  double latitude = 0;
  double longitude = 0;
};

// Any fix record with status, is_rmc, latitude and longitude (the library's GpsFix).
template <class Fix>
MapFix ToMapFix(const Fix& f) {
  return {f.status == 'A' && f.is_rmc == 1, f.latitude, f.longitude};
}
inline MapFix ToMapFix(const MapFix& f) { return f; }

// printf "%f" under the C locale: six decimals, leading minus for negative values.
std::string FormatCoordinate(double value);

std::string MoveToScript(double latitude, double longitude);
std::string AddDrivePathScript(const std::string& path, const std::string& markers);

struct TrackTexts {
  std::string path;     // "[new google.maps.LatLng(lat, lng), ...]", every fix
  std::string markers;  // every 10th fix and the last, as JSON-like objects
};

// Builds both texts from fixes 0 … count-1 in order; `fix_at` returns fix i.
TrackTexts BuildTrackTexts(int count, const std::function<MapFix(int)>& fix_at);

// The same from any contiguous run of fixes (an array, a vector, a span).
template <std::ranges::contiguous_range Fixes>
TrackTexts BuildTrackTexts(const Fixes& fixes) {
  const std::span all(fixes);
  return BuildTrackTexts(static_cast<int>(all.size()),
                         [all](int i) { return ToMapFix(all[static_cast<std::size_t>(i)]); });
}

}  // namespace kavrin
