#pragma once
// Where the map's tiles come from. Read from the settings under "Software\Ardentia\Setting":
//   "MapTileUrl", "MapTileAttribution", "MapTileName"      first layer
//   "MapTileUrl2" … "MapTileUrl8" (with the same suffix on the other two)   further layers
// A layer needs an http(s) URL template with {z}, {x} and {y}; without any usable layer the
// OpenStreetMap standard tiles are used.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kavrin {

struct MapTileLayer {
  std::string name;
  std::string url;          // Leaflet template, e.g. https://tile.openstreetmap.org/{z}/{x}/{y}.png
  std::string attribution;  // shown in the map's corner: the page keeps its text and http(s) links
  int max_zoom = 19;
};

struct MapTileSettings {
  std::vector<MapTileLayer> layers;
};

inline constexpr int kMaxMapTileLayers = 8;

MapTileLayer DefaultMapTileLayer();

// A template we hand to the page: http or https, with the three tile placeholders.
bool IsUsableTileUrl(const std::string& url);

class RegistryStore;

// `read_text` returns the text value of a name under "Software\Ardentia\Setting", or nothing.
MapTileSettings ReadMapTileSettings(
    const std::function<std::optional<std::string>(const std::string& name)>& read_text);
// The same from a registry store (text values only; other types are ignored).
MapTileSettings ReadMapTileSettings(const RegistryStore& store);

// The script the page loads first: `var kavrinTileLayers = [...];` with JSON-escaped values.
std::string MapSettingsScript(const MapTileSettings& settings);

}  // namespace kavrin
