// Prints the host's script texts for a made-up 25-second drive as JSON, so the page tests
// run exactly what the host would send. Usage: map_script_sample [start_lat start_lng]
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "views/drive_route.h"
#include "views/map_texts.h"

// `map_script_sample drive-hours H`: only the drive route of H hours of driving (a fix a
// second, a clip a minute), for the page benchmark.
int DriveHours(double hours) {
  std::vector<kavrin::RouteFix> route;
  double lat = 37.0, lon = 127.0, heading = 0;
  const int n = static_cast<int>(hours * 3600);
  for (int i = 0; i < n; ++i) {
    heading += 0.002 * std::sin(i / 300.0);
    const double kmh = 60 + 50 * std::sin(i / 700.0);
    lat += kmh / 3.6 / 111195.0 * std::cos(heading);
    lon += kmh / 3.6 / 111195.0 * std::sin(heading) / std::cos(lat * M_PI / 180);
    route.push_back({lat, lon, kmh, i / 60, false});
  }
  nlohmann::json out = {{"fixes", n},
                        {"driveRoute", kavrin::DriveRouteScript(route, n / 60 + 1, "km/h", true)}};
  std::cout << out.dump() << "\n";
  return 0;
}

// `map_script_sample track-minutes M`: a clip of M minutes (a fix a second) as the host sends
// it: the track once, then a position per fix, for the page's playing-cost benchmark.
int TrackMinutes(double minutes) {
  std::vector<kavrin::MapFix> fixes;
  double lat = 37.0, lon = 127.0, heading = 0;
  const int n = static_cast<int>(minutes * 60);
  for (int i = 0; i < n; ++i) {
    heading += 0.002 * std::sin(i / 300.0);
    const double kmh = 60 + 50 * std::sin(i / 700.0);
    lat += kmh / 3.6 / 111195.0 * std::cos(heading);
    lon += kmh / 3.6 / 111195.0 * std::sin(heading) / std::cos(lat * M_PI / 180);
    fixes.push_back({true, lat, lon});
  }
  kavrin::TrackTexts t =
      kavrin::BuildTrackTexts(n, [&](int i) { return fixes[static_cast<std::size_t>(i)]; });
  nlohmann::json moves = nlohmann::json::array();
  for (const kavrin::MapFix& f : fixes)
    moves.push_back(kavrin::MoveToScript(f.latitude, f.longitude));
  nlohmann::json out = {{"fixes", n},
                        {"addDrivePath", kavrin::AddDrivePathScript(t.path, t.markers)},
                        {"moveTo", moves},
                        {"showNoticeFalse", kavrin::kShowNoticeFalse}};
  std::cout << out.dump() << "\n";
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "drive-hours") return DriveHours(std::atof(argv[2]));
  if (argc == 3 && std::string(argv[1]) == "track-minutes") return TrackMinutes(std::atof(argv[2]));
  double lat0 = argc > 2 ? std::atof(argv[1]) : 35.6816663;
  double lng0 = argc > 2 ? std::atof(argv[2]) : 139.7646439;
  std::vector<kavrin::MapFix> fixes;
  for (int i = 0; i < 25; ++i) {
    // A gentle curve of about 2 km.
    double t = i / 24.0;
    fixes.push_back({true, lat0 + 0.012 * t + 0.003 * std::sin(t * 3.1), lng0 + 0.016 * t});
  }
  fixes[3].valid = false;
  kavrin::TrackTexts t = kavrin::BuildTrackTexts(
      static_cast<int>(fixes.size()), [&](int i) { return fixes[static_cast<std::size_t>(i)]; });
  // The same fixes as a drive of three clips, 5 km/h faster at every fix.
  std::vector<kavrin::RouteFix> route;
  for (int i = 0; i < 25; ++i)
    route.push_back({fixes[i].latitude, fixes[i].longitude, i * 5.0, i / 10, false});
  nlohmann::json out = {
      {"driveRoute", kavrin::DriveRouteScript(route, 3, "km/h", true)},
      {"highlightClip1", kavrin::HighlightClipScript(1)},
      {"highlightNone", kavrin::HighlightClipScript(-1)},
      {"clearDriveRoute", kavrin::kClearDriveRouteScript},
      {"path", t.path},
      {"markers", t.markers},
      {"addDrivePath", kavrin::AddDrivePathScript(t.path, t.markers)},
      {"moveTo", kavrin::MoveToScript(fixes[12].latitude, fixes[12].longitude)},
      {"current", {fixes[12].latitude, fixes[12].longitude}},
      {"showNoticeTrue", kavrin::kShowNoticeTrue},
      {"showNoticeFalse", kavrin::kShowNoticeFalse},
  };
  std::cout << out.dump() << "\n";
  return 0;
}
