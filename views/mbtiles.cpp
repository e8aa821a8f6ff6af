/*
 * Reads map tiles and metadata texts out of an SQLite file. Open hands out an object only after a
 * probe query on the tiles table has run, so Tile and Metadata can count on an open handle. Both
 * take the mutex, prepare a fresh statement for the call and copy the result out before that
 * statement is finalized. To their callers a failed query looks like a missing entry: both give an
 * empty result.
 */
#include "views/mbtiles.h"

#include <sqlite3.h>

namespace kavrin {
namespace {

struct StatementDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

Statement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
    sqlite3_finalize(s);
    return nullptr;
  }
  return Statement(s);
}

}  // namespace

std::unique_ptr<MbTiles> MbTiles::Open(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<MbTiles> {
    if (error) *error = path + ": " + why;
    return nullptr;
  };
  // Owned from the start: SQLite can hand back a handle even when opening fails, and the
  // destructor closes it once the message has been copied.
  std::unique_ptr<MbTiles> file(new MbTiles());
  // Read-only and never created: a mistyped name must not leave an empty database behind.
  if (sqlite3_open_v2(path.c_str(), &file->db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK)
    return fail(file->db_ ? sqlite3_errmsg(file->db_) : "cannot open");
  // Opening is lazy; the first statement shows whether this is a tile file at all.
  Statement probe = Prepare(file->db_, "SELECT tile_data FROM tiles LIMIT 1");
  if (!probe) return fail(sqlite3_errmsg(file->db_));
  const int rc = sqlite3_step(probe.get());
  // SQLITE_DONE means the table is there but empty, which is accepted.
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(sqlite3_errmsg(file->db_));
  return file;
}

MbTiles::~MbTiles() { sqlite3_close(db_); }

std::vector<std::uint8_t> MbTiles::Tile(int z, int x, int y) const {
  std::vector<std::uint8_t> bytes;
  // Zoom 30 is the largest for which 1 << z fits in an int.
  if (z < 0 || z > 30 || x < 0 || y < 0 || x >= (1 << z) || y >= (1 << z)) return bytes;
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s = Prepare(db_,
                        "SELECT tile_data FROM tiles WHERE zoom_level = ?1 AND tile_column = ?2 "
                        "AND tile_row = ?3");
  if (!s) return bytes;
  sqlite3_bind_int(s.get(), 1, z);
  sqlite3_bind_int(s.get(), 2, x);
  // At zoom 3 there are 8 rows, so y = 2 becomes row 8 - 1 - 2 = 5.
  sqlite3_bind_int(s.get(), 3, (1 << z) - 1 - y);  // rows are counted from the south
  if (sqlite3_step(s.get()) == SQLITE_ROW) {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(s.get(), 0));
    const int size = sqlite3_column_bytes(s.get(), 0);
    if (data && size > 0) bytes.assign(data, data + size);
  }
  return bytes;
}

std::string MbTiles::Metadata(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s = Prepare(db_, "SELECT value FROM metadata WHERE name = ?1");
  if (!s) return {};
  sqlite3_bind_text(s.get(), 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(s.get()) != SQLITE_ROW) return {};
  const auto* text = sqlite3_column_text(s.get(), 0);
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

std::string TileMimeType(std::string_view b) {
  if (b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return "image/png";
  if (b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF") return "image/jpeg";
  // Bytes 4 to 7 lie between the two marks and are not compared. The length test comes first
  // because substr(8, 4) throws on fewer than 8 bytes.
  if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return "image/webp";
  return "application/octet-stream";
}

}  // namespace kavrin
