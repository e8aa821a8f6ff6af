// The track texts the page runs, from arbitrary fixes (NaN, infinities and huge values
// included): the markers are JSON, the path holds only numbers in its fixed frame.
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "views/map_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kavrin;
  constexpr std::size_t kFix = 17;  // validity byte, latitude, longitude
  std::vector<MapFix> fixes(size / kFix);
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    const std::uint8_t* p = data + i * kFix;
    fixes[i].valid = p[0] & 1;
    std::memcpy(&fixes[i].latitude, p + 1, 8);
    std::memcpy(&fixes[i].longitude, p + 9, 8);
  }
  const TrackTexts t = BuildTrackTexts(static_cast<int>(fixes.size()),
                                       [&](int i) { return fixes[static_cast<std::size_t>(i)]; });
  if (fixes.empty()) return 0;
  if (!t.markers.empty() && !nlohmann::json::accept(t.markers)) __builtin_trap();
  std::string rest = t.path;
  static const std::string kCall = "new google.maps.LatLng(";
  for (std::size_t at; (at = rest.find(kCall)) != std::string::npos;) rest.erase(at, kCall.size());
  for (char c : rest)
    if (!std::strchr("0123456789.-, ()[]", c)) __builtin_trap();
  for (const MapFix& f : fixes) {
    const std::string move = MoveToScript(f.latitude, f.longitude);
    if (move.find("nan") != std::string::npos || move.find("inf") != std::string::npos)
      __builtin_trap();
  }
  return 0;
}
