/*
 * Turns a drive's fixes into script calls for the map. The script builder makes the longitudes
 * continuous, cuts the route at changes of speed step or clip and at jumps, thins each run on a
 * flat metre grid and writes the kept fixes as JSON. Segments carry indexes into the route, not
 * coordinates, so they are only meaningful with the same unchanged route. The nearest-fix search
 * works separately on the raw longitudes.
 */
#include "views/drive_route.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

namespace kavrin {

namespace {

// One degree of a great circle, about 111195 m.
constexpr double kMetresPerDegree = 6371008.8 * 3.14159265358979323846 / 180.0;

// Local flat coordinates in metres around a reference latitude: good enough to measure a few
// metres off a line.
struct Flat {
  double x, y;
};
// A degree of longitude shrinks with the cosine of the latitude: at 60 degrees it counts half. All
// points compared with each other must use the same cos_ref.
Flat ToFlat(double lat, double lon, double cos_ref) {
  return {lon * kMetresPerDegree * cos_ref, lat * kMetresPerDegree};
}

double DistanceToSegment(Flat p, Flat a, Flat b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // t is where p projects onto the segment, 0 at a and 1 at b. Two equal ends would divide by
  // zero, so t is 0 there and the result is the distance to a.
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  // Clamping makes a point beyond either end measure to that end, not to the endless line.
  t = std::fmax(0, std::fmin(1, t));
  const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

// Douglas–Peucker over points[from..to] with an explicit stack (a long drive would recurse
// too deep).
void Simplify(const std::vector<Flat>& flat, const std::vector<int>& points, double tolerance,
              std::vector<int>* out) {
  const int n = static_cast<int>(points.size());
  if (n <= 2) {
    *out = points;
    return;
  }
  // The marks go by position in points, while points itself holds indexes into flat.
  std::vector<char> keep(n, 0);
  keep[0] = keep[n - 1] = 1;
  std::vector<std::pair<int, int>> stack{{0, n - 1}};
  while (!stack.empty()) {
    auto [from, to] = stack.back();
    stack.pop_back();
    double worst = -1;
    int at = -1;
    for (int i = from + 1; i < to; ++i) {
      const double d = DistanceToSegment(flat[points[i]], flat[points[from]], flat[points[to]]);
      if (d > worst) {
        worst = d;
        at = i;
      }
    }
    // A fix exactly at the tolerance is dropped, and a range with no inner fix leaves at at -1.
    // Both halves share the kept fix and are shorter than the range, so the loop ends.
    if (at >= 0 && worst > tolerance) {
      keep[at] = 1;
      stack.push_back({from, at});
      stack.push_back({at, to});
    }
  }
  out->clear();
  // Reading the marks from front to back gives route order, whatever order the stack worked in.
  for (int i = 0; i < n; ++i)
    if (keep[i]) out->push_back(points[i]);
}

double Rounded(double v, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(v * scale) / scale;
}

}  // namespace

int SpeedStep(double kmh) {
  int step = 0;
  for (double limit : kSpeedStepLimits) {
    // A limit belongs to the faster step: 9.9 km/h gives step 0, 10 gives 1, and 110 or more falls
    // through to 6.
    if (kmh < limit) return step;
    ++step;
  }
  return step;
}

std::vector<double> ContinuousLongitudes(const std::vector<RouteFix>& route) {
  std::vector<double> out;
  out.reserve(route.size());
  for (size_t i = 0; i < route.size(); ++i) {
    double lon = route[i].longitude;
    if (i > 0) {
      // The comparison is with the already shifted neighbour, so a shift carries on: 179.9
      // followed by -179.9 becomes 180.1, and later fixes stay near that.
      const double prev = out.back();
      while (lon - prev > 180) lon -= 360;
      while (lon - prev < -180) lon += 360;
    }
    out.push_back(lon);
  }
  return out;
}

std::vector<RouteSegment> SimplifyRoute(const std::vector<RouteFix>& route, double tolerance_m) {
  std::vector<RouteSegment> segments;
  if (route.empty()) return segments;
  const std::vector<double> lons = ContinuousLongitudes(route);
  // The first fix's latitude sets the scale for the whole route.
  const double cos_ref = std::cos(route.front().latitude * 3.14159265358979323846 / 180.0);
  std::vector<Flat> flat;
  flat.reserve(route.size());
  for (size_t i = 0; i < route.size(); ++i)
    flat.push_back(ToFlat(route[i].latitude, lons[i], cos_ref));

  std::vector<int> run;
  int step = SpeedStep(route[0].speed_kmh), clip = route[0].clip;
  auto flush = [&]() {
    if (run.empty()) return;
    RouteSegment s;
    s.step = step;
    s.clip = clip;
    Simplify(flat, run, tolerance_m, &s.points);
    segments.push_back(std::move(s));
  };
  run.push_back(0);
  for (int i = 1; i < static_cast<int>(route.size()); ++i) {
    const RouteFix& f = route[i];
    const int s = SpeedStep(f.speed_kmh);
    // The jump is tested first, so a fix that jumps and also changes clip or speed step still gets
    // no joining line.
    if (f.jump) {
      flush();
      run.clear();
    } else if (s != step || f.clip != clip) {
      // The new run starts where the old one ended, so the line has no gap.
      flush();
      // The stretch from fix i - 1 to fix i therefore takes the colour of fix i. flush must come
      // first, while step and clip still describe the old run.
      run.assign(1, i - 1);
    }
    step = s;
    clip = f.clip;
    run.push_back(i);
  }
  flush();
  return segments;
}

std::string DriveRouteScript(const std::vector<RouteFix>& route, int clip_count,
                             const std::string& unit, bool fit) {
  const std::vector<double> lons = ContinuousLongitudes(route);
  nlohmann::json segs = nlohmann::json::array();
  for (const RouteSegment& s : SimplifyRoute(route, 3.0)) {
    nlohmann::json pts = nlohmann::json::array();
    // Six decimals of a degree are about 0.11 m, well below the 3 m tolerance.
    for (int i : s.points) pts.push_back({Rounded(route[i].latitude, 6), Rounded(lons[i], 6)});
    segs.push_back({{"c", s.step}, {"k", s.clip}, {"p", pts}});
  }
  nlohmann::json legend = nlohmann::json::array();
  for (int i = 0; i < kSpeedStepCount; ++i) {
    nlohmann::json item = {{"colour", kSpeedStepColours[i]}};
    // Each step starts at the limit before it, so item 1 runs from 10 to 30; the last item has no
    // "to" because it is open upwards.
    item["from"] = i == 0 ? 0.0 : kSpeedStepLimits[i - 1];
    if (i < kSpeedStepCount - 1) item["to"] = kSpeedStepLimits[i];
    legend.push_back(item);
  }
  nlohmann::json data = {
      {"segments", segs},
      {"clips", clip_count},
      {"colours", std::vector<std::string>(kSpeedStepColours, kSpeedStepColours + kSpeedStepCount)},
      {"legend", legend},
      {"unit", unit},
      {"fit", fit}};
  // JSON is a script expression; "\u2028" and "\u2029" are escaped by dump's ASCII mode.
  return "ShowDriveRoute(" + data.dump(-1, ' ', true) + ");";
}

std::string HighlightClipScript(int clip) {
  return "HighlightDriveClip(" + std::to_string(clip < 0 ? -1 : clip) + ");";
}

int NearestRouteFix(const std::vector<RouteFix>& route, double latitude, double longitude) {
  int best = -1;
  double best_d = 0;
  const double cos_ref = std::cos(latitude * 3.14159265358979323846 / 180.0);
  for (int i = 0; i < static_cast<int>(route.size()); ++i) {
    // Folding takes the short way round: 179.9 and -179.9 differ by 359.8, which becomes 0.2.
    double dlon = std::fmod(std::fabs(route[i].longitude - longitude), 360.0);
    if (dlon > 180) dlon = 360 - dlon;
    const double dx = dlon * cos_ref, dy = route[i].latitude - latitude;
    // Squared degrees are enough for ranking, so no root or metre scale is needed. On a tie the
    // earlier fix wins.
    const double d = dx * dx + dy * dy;
    if (best < 0 || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

}  // namespace kavrin
