#pragma once
// A whole drive on the map: its route in segments coloured by speed, simplified for drawing
// (every fix stays with the host for seeking), and the nearest fix to a clicked place.
#include <string>
#include <vector>

namespace kavrin {

// One fix of the drive's route, in time order.
struct RouteFix {
  double latitude = 0, longitude = 0;
  double speed_kmh = 0;
  int clip = 0;       // which clip of the drive it belongs to
  bool jump = false;  // no line from the fix before
};

// Upper bounds (km/h) of the speed steps; one more step takes everything faster.
inline constexpr double kSpeedStepLimits[] = {10, 30, 50, 70, 90, 110};
inline constexpr int kSpeedStepCount = 7;
inline constexpr const char* kSpeedStepColours[kSpeedStepCount] = {
    "#d7191c", "#f46d43", "#fdae61", "#fee08b", "#a6d96a", "#1a9641", "#2b83ba"};
int SpeedStep(double kmh);

// A run of the route drawn in one colour: consecutive fixes of one clip in one speed step.
struct RouteSegment {
  int step = 0;
  int clip = 0;
  std::vector<int> points;  // indexes into the route, first and last always kept
};
// Splits the route into runs (neighbouring runs share their meeting fix, so the line is
// unbroken except at jumps) and drops the fixes of each run that lie within `tolerance_m` of
// the line through the kept ones.
std::vector<RouteSegment> SimplifyRoute(const std::vector<RouteFix>& route, double tolerance_m);

// Longitudes made continuous along the route (±360° where it crosses the antimeridian), so
// the map draws the short way round.
std::vector<double> ContinuousLongitudes(const std::vector<RouteFix>& route);

// "ShowDriveRoute({...});" with the simplified segments, the clip count, the legend's limits,
// colours and unit text.
std::string DriveRouteScript(const std::vector<RouteFix>& route, int clip_count,
                             const std::string& unit, bool fit);
std::string HighlightClipScript(int clip);  // -1 for none
inline constexpr const char kClearDriveRouteScript[] = "ClearDriveRoute();";

// The fix nearest to a place (index into the route), -1 for an empty route.
int NearestRouteFix(const std::vector<RouteFix>& route, double latitude, double longitude);

}  // namespace kavrin
