/*
 * Formats coordinates and assembles the script texts for the map page. Every coordinate goes
 * through AppendFixed, which is what keeps the number format independent of the locale.
 * BuildTrackTexts makes the path and marker arrays in one pass, and AddDrivePathScript pastes two
 * such texts into a call unchanged, so they must already be valid script.
 */
#include "views/map_texts.h"

#include <locale.h>

#include <cmath>
#include <cstdio>

namespace kavrin {
namespace {

// A C locale of our own, so formatting never depends on (or changes) the process locale.
locale_t CLocale() {
  // Created on the first call and kept for the life of the process.
  static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

void AppendFixed(std::string* out, double value) {
  // "nan" or "inf" would be an unknown name to the page's script and fail the whole call.
  if (!std::isfinite(value)) {
    out->append("0.000000");
    return;
  }
  char buf[400];  // the largest double in %f is 309 digits plus sign and decimals
  // uselocale switches the calling thread only, and the previous locale is put back right after
  // formatting.
  locale_t old = uselocale(CLocale());
  int n = std::snprintf(buf, sizeof buf, "%f", value);
  uselocale(old);
  if (n > 0 && n < static_cast<int>(sizeof buf)) out->append(buf, n);
}

void AppendMarker(std::string* out, double lat, double lng, int index) {
  out->append("{\"title\": \"");
  AppendFixed(out, lat);
  out->push_back('/');
  AppendFixed(out, lng);
  out->append("\",\"lat\": \"");
  AppendFixed(out, lat);
  out->append("\",\"lng\": \"");
  AppendFixed(out, lng);
  out->append("\",\"desc\": \"");
  out->append(std::to_string(index));
  out->append("\"}");
}

}  // namespace

std::string FormatCoordinate(double value) {
  std::string s;
  AppendFixed(&s, value);
  return s;
}

std::string MoveToScript(double latitude, double longitude) {
  std::string s = "javascript:MoveTo(";
  AppendFixed(&s, latitude);
  s += ", ";
  AppendFixed(&s, longitude);
  s += ");";
  return s;
}

std::string AddDrivePathScript(const std::string& path, const std::string& markers) {
  std::string s;
  // The fixed parts add up to 28 characters, so the text is built without reallocating.
  s.reserve(path.size() + markers.size() + 32);
  s += "javascript:AddDrivePath(";
  s += path;
  s += ", ";
  s += markers;
  s += ");";
  return s;
}

TrackTexts BuildTrackTexts(int count, const std::function<MapFix(int)>& fix_at) {
  TrackTexts t;
  // Without fixes both texts stay empty rather than becoming "[]".
  if (count <= 0) return t;
  t.path.reserve(static_cast<std::size_t>(count) * 56 + 2);
  t.path.push_back('[');
  t.markers.push_back('[');
  bool have_valid = false;
  double last_lat = 0, last_lng = 0;
  bool first_marker = true;
  for (int i = 0; i < count; ++i) {
    MapFix f = fix_at(i);
    if (i > 0) t.path += ", ";
    t.path += "new google.maps.LatLng(";
    AppendFixed(&t.path, f.latitude);
    t.path += ", ";
    AppendFixed(&t.path, f.longitude);
    t.path.push_back(')');

    // For 25 fixes the markers are 0, 10, 20 and 24; for 21 fixes the last one is already a tenth
    // and appears once.
    if (i % 10 != 0 && i != count - 1) continue;
    if (f.valid) {
      have_valid = true;
      last_lat = f.latitude;
      last_lng = f.longitude;
    }
    if (!first_marker) t.markers += ", ";
    first_marker = false;
    // A marker on an invalid fix takes the position of the last valid marker fix, or 0/0 before
    // there is one. The path above keeps the fix's own numbers.
    AppendMarker(&t.markers, have_valid ? last_lat : 0, have_valid ? last_lng : 0, i);
  }
  t.path.push_back(']');
  t.markers.push_back(']');
  return t;
}

}  // namespace kavrin
