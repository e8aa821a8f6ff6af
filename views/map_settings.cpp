/*
 * Builds the list of tile layers for the map page and turns it into script text.
 * ReadMapTileSettings reads numbered text settings through a callback, drops unusable URL
 * templates and falls back to the default layer when none is left; the registry overload only
 * supplies that callback. MapSettingsScript then writes the layers as a JSON array. The tile file
 * option is one process-wide string, so SetMapTileFileOption has to run before the settings are
 * read to have an effect.
 */
#include "views/map_settings.h"

#include <nlohmann/json.hpp>

#include "platform/registry.h"
#include "platform/settings.h"

namespace kavrin {

MapTileLayer DefaultMapTileLayer() {
  MapTileLayer l;
  l.name = "OpenStreetMap";
  l.url = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
  l.attribution =
      "&copy; <a href=\"https://www.openstreetmap.org/copyright\">OpenStreetMap</a> "
      "contributors";
  l.max_zoom = 19;
  return l;
}

namespace {
std::string& TileFileOption() {
  static std::string path;
  return path;
}
}  // namespace

void SetMapTileFileOption(const std::string& path) { TileFileOption() = path; }

MapTileLayer TileFileLayer(const std::string& name, const std::string& attribution,
                           const std::string& max_zoom) {
  MapTileLayer l;
  l.name = name.empty() ? "Offline map" : name;
  l.url = kTileFileUrl;
  l.attribution = attribution;
  // Past the file's deepest level Leaflet would ask for tiles that are not there.
  int zoom = 0;
  // A value already above 30 stops the loop before the next digit is added, so zoom cannot pass
  // 309, let alone overflow. "14" gives 1, then 14, and is kept; "14.5", "-1" and "23" all end as
  // 19.
  for (char c : max_zoom) {
    if (c < '0' || c > '9' || zoom > 30) {
      zoom = -1;
      break;
    }
    zoom = zoom * 10 + (c - '0');
  }
  l.max_zoom = max_zoom.empty() || zoom < 0 || zoom > 22 ? 19 : zoom;
  return l;
}

bool IsUsableTileUrl(const std::string& url) {
  bool scheme = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
  return scheme && url.find("{z}") != std::string::npos && url.find("{x}") != std::string::npos &&
         url.find("{y}") != std::string::npos;
}

MapTileSettings ReadMapTileSettings(
    const std::function<std::optional<std::string>(const std::string& name)>& read_text) {
  MapTileSettings s;
  for (int k = 1; k <= kMaxMapTileLayers; ++k) {
    std::string suffix = k == 1 ? std::string() : std::to_string(k);
    std::optional<std::string> url = read_text("MapTileUrl" + suffix);
    // An absent or empty URL ends the list, while an unusable one is only skipped: without
    // MapTileUrl3, MapTileUrl4 is not read.
    if (!url || url->empty()) break;
    if (!IsUsableTileUrl(*url)) continue;
    MapTileLayer l;
    l.url = *url;
    l.attribution = read_text("MapTileAttribution" + suffix).value_or(std::string());
    l.name = read_text("MapTileName" + suffix).value_or(std::string());
    if (l.name.empty()) l.name = "Map " + std::to_string(k);
    s.layers.push_back(std::move(l));
  }
  if (s.layers.empty()) s.layers.push_back(DefaultMapTileLayer());
  s.tile_file = TileFileOption();
  if (s.tile_file.empty()) s.tile_file = read_text("MapTileFile").value_or(std::string());
  return s;
}

MapTileSettings ReadMapTileSettings(const RegistryStore& store) {
  return ReadMapTileSettings([&store](const std::string& name) -> std::optional<std::string> {
    std::optional<RegValue> v = store.QueryValue(kSettingKey, name);
    if (!v || v->type != RegType::kSz) return std::nullopt;
    std::string text(v->data.begin(), v->data.end());
    // Stored text may carry a terminating NUL, which would otherwise stay in the URL or path.
    if (std::size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return text;
  });
}

std::string MapSettingsScript(const MapTileSettings& settings) {
  // An explicit array, so that an empty list is written as [] and not as null.
  nlohmann::json layers = nlohmann::json::array();
  for (const MapTileLayer& l : settings.layers)
    layers.push_back({{"name", l.name},
                      {"url", l.url},
                      {"attribution", l.attribution},
                      {"maxZoom", l.max_zoom}});
  // Invalid UTF-8 from a hand-edited settings file becomes U+FFFD instead of throwing.
  return "var kavrinTileLayers = " +
         layers.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ";\n";
}

}  // namespace kavrin
