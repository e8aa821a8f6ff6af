#pragma once
// A local tile file in the MBTiles layout (SQLite: a "tiles" table of zoom_level, tile_column,
// tile_row, tile_data with rows counted from the south, and a "metadata" table of name/value
// pairs), so that the map has tiles without a network. Read-only; safe to share between
// threads.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace kavrin {

class MbTiles {
 public:
  // Null, with the reason in `error`, when the file is missing, not SQLite or has no tiles table.
  static std::unique_ptr<MbTiles> Open(const std::string& path, std::string* error);
  ~MbTiles();
  MbTiles(const MbTiles&) = delete;
  MbTiles& operator=(const MbTiles&) = delete;

  // The tile at zoom z, column x and row y counted from the north, as web maps count them;
  // empty when the file has none there.
  std::vector<std::uint8_t> Tile(int z, int x, int y) const;
  // A metadata value ("name", "attribution", "minzoom", "maxzoom", …); empty when absent.
  std::string Metadata(const std::string& name) const;

 private:
  MbTiles() = default;
  sqlite3* db_ = nullptr;
  mutable std::mutex mutex_;
};

// The MIME type of tile bytes by their signature: PNG, JPEG or WebP, else octet-stream.
std::string TileMimeType(std::string_view bytes);

}  // namespace kavrin
