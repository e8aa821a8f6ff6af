/*
 * Answers the map browser's requests: an address is resolved to a target, and the target's kind
 * picks the source of its bytes. The constructor sets up the sources once, and Find only reads
 * them. A result carries its bytes either in lasting, for embedded data, or in owned, for data
 * fetched or made on request. Empty bytes count as not found, except for the settings script.
 */
#include "views/res_files.h"

#include "platform/embedded.h"
#include "platform/log.h"
#include "skin/resource_library.h"
#include "views/mbtiles.h"
#include "views/res_address.h"

namespace kavrin {

ResFiles::ResFiles(const ResourceLibrary* library, MapTileSettings tiles)
    : library_(library), tiles_(std::move(tiles)) {
  if (tiles_.tile_file.empty()) return;
  std::string error;
  tile_file_ = MbTiles::Open(tiles_.tile_file, &error);
  if (!tile_file_) {
    LogErrorf("kavrin: map tiles: %s\n", error.c_str());
    // tile_file_ stays null, so tile requests find nothing while the other kinds still work, with
    // the layers as given.
    return;
  }
  tiles_.layers.insert(tiles_.layers.begin(), TileFileLayer(tile_file_->Metadata("name"),
                                                            tile_file_->Metadata("attribution"),
                                                            tile_file_->Metadata("maxzoom")));
}

// Defined here because the header only declares MbTiles, and unique_ptr needs the full type to
// delete it.
ResFiles::~ResFiles() = default;

std::optional<BrowserFile> ResFiles::Find(const std::string& address) const {
  ResTarget t = ResolveResAddress(address);
  BrowserFile file;
  switch (t.kind) {
    case ResTarget::kProgram:
      // Embedded bytes live as long as the program: no copy needed.
      file.lasting = FindEmbedded(t.name);
      if (file.lasting.empty()) return std::nullopt;
      file.mime = ResMimeType(t.name);
      return file;
    case ResTarget::kSettings: {
      const std::string text = MapSettingsScript(tiles_);
      file.owned.assign(text.begin(), text.end());
      file.mime = "application/javascript";
      return file;
    }
    case ResTarget::kLibraryPng:
      if (!library_) return std::nullopt;
      file.owned = library_->LoadPng(t.id);
      if (file.owned.empty()) return std::nullopt;
      file.mime = "image/png";
      return file;
    case ResTarget::kTile:
      if (!tile_file_) return std::nullopt;
      file.owned = tile_file_->Tile(t.z, t.x, t.y);
      if (file.owned.empty()) return std::nullopt;
      // The type is judged from the tile's bytes, as the address need not name a format.
      file.mime = TileMimeType(
          std::string_view(reinterpret_cast<const char*>(file.owned.data()), file.owned.size()));
      return file;
    case ResTarget::kNone:
      break;
  }
  return std::nullopt;
}

}  // namespace kavrin
