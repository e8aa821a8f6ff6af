/*
 * Builds a fresh SQLite file in one pass: the old file is removed, both tables are created, then
 * the metadata rows and the tile rows go in through one prepared statement each. A single flag
 * carries the outcome from step to step, so after the first failure the remaining inserts are
 * passed over while the cleanup still runs. Callers get true if each step, the final close
 * included, succeeded.
 */
#pragma once
// Writes a small MBTiles file the way tile tools make one: a metadata table and a tiles table
// with rows counted from the south.
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>

namespace kavrin::test {

struct TileKey {
  int z, x, y;  // y counted from the north, as web maps ask
  bool operator<(const TileKey& o) const { return std::tie(z, x, y) < std::tie(o.z, o.x, o.y); }
};

inline bool WriteMbTiles(const std::string& path, const std::map<std::string, std::string>& meta,
                         const std::map<TileKey, std::string>& tiles) {
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  bool ok = sqlite3_exec(db,
                         "CREATE TABLE metadata (name TEXT, value TEXT);"
                         "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, "
                         "tile_row INTEGER, tile_data BLOB);",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* m = nullptr;
  ok = ok &&
       sqlite3_prepare_v2(db, "INSERT INTO metadata VALUES (?1, ?2)", -1, &m, nullptr) == SQLITE_OK;
  for (const auto& [name, value] : meta) {
    if (!ok) break;
    sqlite3_bind_text(m, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(m, 2, value.c_str(), -1, SQLITE_TRANSIENT);
    // Without the reset the statement could not take the next row's bindings.
    ok = sqlite3_step(m) == SQLITE_DONE && sqlite3_reset(m) == SQLITE_OK;
  }
  // Finalizing null does nothing, so this also holds after a failed prepare; an open statement
  // would make the close fail.
  sqlite3_finalize(m);
  sqlite3_stmt* t = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?1, ?2, ?3, ?4)", -1, &t, nullptr) ==
                 SQLITE_OK;
  for (const auto& [key, bytes] : tiles) {
    if (!ok) break;
    sqlite3_bind_int(t, 1, key.z);
    sqlite3_bind_int(t, 2, key.x);
    // At zoom 2 there are 4 rows, so the northern row 0 is stored as 4 - 1 - 0 = 3.
    sqlite3_bind_int(t, 3, (1 << key.z) - 1 - key.y);
    sqlite3_bind_blob(t, 4, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    ok = sqlite3_step(t) == SQLITE_DONE && sqlite3_reset(t) == SQLITE_OK;
  }
  sqlite3_finalize(t);
  // The close comes first in the expression, so it runs even when ok is already false.
  return sqlite3_close(db) == SQLITE_OK && ok;
}

}  // namespace kavrin::test
