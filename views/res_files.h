#pragma once
// What the map window's browser reads by "res://" address: the map page and its files from
// the program's embedded resources, the tile settings, PNGs of the resource library and the
// tiles of a local tile file.
#include <memory>
#include <optional>
#include <string>

#include "views/map_browser.h"
#include "views/map_settings.h"

namespace kavrin {

class MbTiles;
class ResourceLibrary;

class ResFiles {
 public:
  // `library` may be null (then resource-library images are not found); it must outlive us.
  // A tile file in `tiles` that opens becomes the first layer.
  ResFiles(const ResourceLibrary* library, MapTileSettings tiles);
  ~ResFiles();
  ResFiles(const ResFiles&) = delete;
  ResFiles& operator=(const ResFiles&) = delete;

  // The file at a "res://" address; nothing when there is none.
  std::optional<BrowserFile> Find(const std::string& address) const;
  // Whether the map has tiles of its own, without a network.
  bool HasTileFile() const { return tile_file_ != nullptr; }
  const MapTileSettings& tiles() const { return tiles_; }

 private:
  const ResourceLibrary* library_;
  MapTileSettings tiles_;
  std::unique_ptr<MbTiles> tile_file_;
};

}  // namespace kavrin
