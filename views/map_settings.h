#pragma once
// Where the map's tiles come from. Read from the settings under "Software\Ardentia\Setting":
//   "MapTileUrl", "MapTileAttribution", "MapTileName"      first layer
//   "MapTileUrl2" … "MapTileUrl8" (with the same suffix on the other two)   further layers
// A layer needs an http(s) URL template with {z}, {x} and {y}; without any usable layer the
// OpenStreetMap standard tiles are used.
//   "MapTileFile"   a local MBTiles file, served as res://kavrin/tiles/… and shown first
//                   (the command line's --map-tiles=FILE wins over it)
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
  std::string tile_file;  // MBTiles path; empty when none is set
};

// The address template of the local tile file's tiles.
inline constexpr const char kTileFileUrl[] = "res://kavrin/tiles/{z}/{x}/{y}";

// The layer of a local tile file from its metadata texts (any may be empty).
MapTileLayer TileFileLayer(const std::string& name, const std::string& attribution,
                           const std::string& max_zoom);

// The tile file named on the command line, for the whole run; empty: the setting's.
void SetMapTileFileOption(const std::string& path);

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
