/*
 * Checks how the map's addresses, settings, tile files and key presses are interpreted, calling
 * the functions directly with no window or browser. ResolveResAddress sorts an address into a
 * kind, and that kind decides whether the name, the id or the tile numbers matter. Settings come
 * through a lookup function or a RegistryStore and end up as tile layers, which MapSettingsScript
 * writes out for the page. kTileFileUrl joins the two halves: TileFileLayer hands it out as a
 * layer's address, and the resolver must read it back once its placeholders are filled. The tile
 * file option is shared by the whole process, so a test that sets it has to clear it again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/registry.h"
#include "platform/settings.h"
#include "tests/support/test_tmp.h"
#include "tests/views/mbtiles_file.h"
#include "views/map_keys.h"
#include "views/map_settings.h"
#include "views/mbtiles.h"
#include "views/res_address.h"

namespace kavrin {
namespace {

// A fragment or query is cut off before the rest is matched, so 324#top still gives map/324.html.
// The library's name and its PNG type match in either case, and its image number may come with or
// without the # and the .png ending. Tile rows check only the kind here; their numbers have a test
// of their own.
TEST(ResAddress, ResolvesPageFilesAndLibraryImages) {
  struct Case {
    const char* address;
    ResTarget::Kind kind;
    const char* name;
    int id;
  } cases[] = {
      {"res://kavrin/324", ResTarget::kProgram, "map/324.html", 0},
      {"res://kavrin/324#top", ResTarget::kProgram, "map/324.html", 0},
      {"res://kavrin/map/map_adapter.js?callback=Initialize", ResTarget::kProgram,
       "map/map_adapter.js", 0},
      {"res://kavrin/map/leaflet/images/layers.png", ResTarget::kProgram,
       "map/leaflet/images/layers.png", 0},
      {"res://kavrin/map/settings.js", ResTarget::kSettings, "", 0},
      {"res://KavrinRes.dll/PNG/#330", ResTarget::kLibraryPng, "", 330},
      {"res://kavrinres.dll/png/330", ResTarget::kLibraryPng, "", 330},
      {"res://KavrinRes.dll/PNG/330.png", ResTarget::kLibraryPng, "", 330},
      // Nothing outside the page's folder, no climbing out of it, no odd names.
      {"res://kavrin/map/../../etc/passwd", ResTarget::kNone, "", 0},
      {"res://kavrin/map//x.js", ResTarget::kNone, "", 0},
      {"res://kavrin/map/a\\b.js", ResTarget::kNone, "", 0},
      {"res://kavrin/skin/1033.xml", ResTarget::kNone, "", 0},
      {"res://kavrin/map/", ResTarget::kNone, "", 0},
      {"res://KavrinRes.dll/PNG/#", ResTarget::kNone, "", 0},
      {"res://KavrinRes.dll/PNG/#33x", ResTarget::kNone, "", 0},
      {"res://KavrinRes.dll/BITMAP/#500", ResTarget::kNone, "", 0},
      {"res://other.dll/PNG/#330", ResTarget::kNone, "", 0},
      {"http://kavrin/324", ResTarget::kNone, "", 0},
      {"res://kavrin", ResTarget::kNone, "", 0},
      {"res://kavrin/tiles/14/13970/6344", ResTarget::kTile, "", 0},
      {"res://kavrin/tiles/3/2/1.png", ResTarget::kTile, "", 0},
      {"res://kavrin/tiles/3/2/1.PNG?x=1", ResTarget::kTile, "", 0},
      {"res://kavrin/tiles/3/2", ResTarget::kNone, "", 0},
      {"res://kavrin/tiles/3/2/1/0", ResTarget::kNone, "", 0},
      {"res://kavrin/tiles/3/-2/1", ResTarget::kNone, "", 0},
      {"res://kavrin/tiles/3//1", ResTarget::kNone, "", 0},
      {"res://kavrin/tiles/a/b/c", ResTarget::kNone, "", 0},
  };
  // The address is printed on failure to tell which row broke, and EXPECT lets the remaining rows
  // run.
  for (const Case& c : cases) {
    ResTarget t = ResolveResAddress(c.address);
    EXPECT_EQ(t.kind, c.kind) << c.address;
    EXPECT_EQ(t.name, c.name) << c.address;
    EXPECT_EQ(t.id, c.id) << c.address;
  }
}

TEST(ResAddress, TileAddressesCarryTheirNumbers) {
  ResTarget t = ResolveResAddress("res://kavrin/tiles/14/13970/6344.png");
  ASSERT_EQ(t.kind, ResTarget::kTile);
  EXPECT_EQ(t.z, 14);
  EXPECT_EQ(t.x, 13970);
  EXPECT_EQ(t.y, 6344);
  // The page's template gives exactly these addresses.
  std::string url = kTileFileUrl;
  // Each placeholder is three characters long. If the template lost one, find would return npos
  // and replace would throw, failing the test.
  url.replace(url.find("{z}"), 3, "2");
  url.replace(url.find("{x}"), 3, "1");
  url.replace(url.find("{y}"), 3, "3");
  t = ResolveResAddress(url);
  EXPECT_EQ(t.kind, ResTarget::kTile);
  // Packs the three numbers into one: 2 * 100 + 1 * 10 + 3 = 213. A swapped column and row would
  // give 231.
  EXPECT_EQ(t.z * 100 + t.x * 10 + t.y, 213);
}

// The type follows from the ending alone, in either case, and a name without an ending gets the
// generic binary type.
TEST(ResAddress, MimeTypes) {
  EXPECT_EQ(ResMimeType("map/324.html"), "text/html");
  EXPECT_EQ(ResMimeType("map/a.JS"), "application/javascript");
  EXPECT_EQ(ResMimeType("map/leaflet/leaflet.css"), "text/css");
  EXPECT_EQ(ResMimeType("map/icons/current.svg"), "image/svg+xml");
  EXPECT_EQ(ResMimeType("map/x.png"), "image/png");
  EXPECT_EQ(ResMimeType("map/noext"), "application/octet-stream");
}

using Values = std::map<std::string, std::string>;

// Runs the settings reader on a plain map in place of the registry. A name not in the map gives
// nullopt, which stays distinct from a name set to an empty string.
MapTileSettings Read(const Values& v) {
  return ReadMapTileSettings([&](const std::string& name) -> std::optional<std::string> {
    auto it = v.find(name);
    if (it == v.end()) return std::nullopt;
    return it->second;
  });
}

// Four ways to end up with the default layer: nothing set, an empty address, a file: address, and
// an https address without the z, x and y placeholders.
TEST(MapSettings, DefaultIsOpenStreetMapWithAttribution) {
  for (const Values& v :
       {Values{}, Values{{"MapTileUrl", ""}}, Values{{"MapTileUrl", "file:///tmp/{z}/{x}/{y}.png"}},
        Values{{"MapTileUrl", "https://example.org/tiles.png"}}}) {
    MapTileSettings s = Read(v);
    ASSERT_EQ(s.layers.size(), 1u);
    EXPECT_EQ(s.layers[0].url, "https://tile.openstreetmap.org/{z}/{x}/{y}.png");
    EXPECT_NE(s.layers[0].attribution.find("OpenStreetMap</a> contributors"), std::string::npos);
  }
}

// A refused address is skipped without ending the list: number 2 has the placeholders but a
// javascript: scheme, and number 3 is still read. A missing number does end it, so with no
// MapTileUrl4 the fifth is never reached. The fallback name uses the setting's number, hence "Map
// 3" for what is the second layer kept.
TEST(MapSettings, ConfiguredLayersInOrder) {
  MapTileSettings s = Read({{"MapTileUrl", "http://127.0.0.1:8080/{z}/{x}/{y}.png"},
                            {"MapTileAttribution", "Local"},
                            {"MapTileName", "Road"},
                            {"MapTileUrl2", "javascript:alert(1)//{z}{x}{y}"},
                            {"MapTileUrl3", "https://b.example/{z}/{y}/{x}.jpg"},
                            {"MapTileUrl5", "https://unreached.example/{z}/{x}/{y}"}});
  ASSERT_EQ(s.layers.size(), 2u);
  EXPECT_EQ(s.layers[0].name, "Road");
  EXPECT_EQ(s.layers[0].attribution, "Local");
  EXPECT_EQ(s.layers[1].url, "https://b.example/{z}/{y}/{x}.jpg");
  EXPECT_EQ(s.layers[1].name, "Map 3");  // unnamed layers get a plain name
}

TEST(MapSettings, ReadFromTheUsersRegistry) {
  const std::filesystem::path dir = test::FreshTempDir("map-settings");
  RegistryStore store((dir / "registry.txt").string());
  EXPECT_EQ(ReadMapTileSettings(store).layers[0].url, DefaultMapTileLayer().url);

  ASSERT_TRUE(store.SetValue(kSettingKey, "MapTileUrl",
                             RegValue::Text("https://tiles.example/{z}/{x}/{y}.png")));
  ASSERT_TRUE(store.SetValue(kSettingKey, "MapTileAttribution", RegValue::Text("Example")));
  ASSERT_TRUE(store.SetValue(kSettingKey, "MapTileName", RegValue::Dword(5)));  // wrong type
  MapTileSettings s = ReadMapTileSettings(store);
  ASSERT_EQ(s.layers.size(), 1u);
  EXPECT_EQ(s.layers[0].url, "https://tiles.example/{z}/{x}/{y}.png");
  EXPECT_EQ(s.layers[0].attribution, "Example");
  // The name was stored as a number, so it counts as not set and the numbered fallback is used;
  // the other values are unaffected.
  EXPECT_EQ(s.layers[0].name, "Map 1");
}

TEST(MapSettings, ScriptCarriesTheValuesEscaped) {
  MapTileSettings s;
  s.layers.push_back(
      {"A \"quoted\" </script>", "https://t.example/{z}/{x}/{y}.png", "line\nbreak \\ back", 18});
  std::string script = MapSettingsScript(s);
  const std::string head = "var kavrinTileLayers = ";
  // Searching backwards from position 0 can only match at the very start, so this is a starts-with
  // check.
  ASSERT_EQ(script.rfind(head, 0), 0u);
  ASSERT_EQ(script.substr(script.size() - 2), ";\n");
  // Cutting off the assignment in front and the two characters ";\n" behind leaves bare JSON. The
  // parser throws on a raw line break or a stray quote inside a string, so bad escaping fails
  // here.
  auto parsed = nlohmann::json::parse(script.substr(head.size(), script.size() - head.size() - 2));
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed[0]["name"], "A \"quoted\" </script>");
  EXPECT_EQ(parsed[0]["attribution"], "line\nbreak \\ back");
  EXPECT_EQ(parsed[0]["maxZoom"], 18);
}

TEST(MapSettings, TileFileFromTheSettingOrTheCommandLine) {
  EXPECT_EQ(Read({}).tile_file, "");
  EXPECT_EQ(Read({{"MapTileFile", "/maps/seoul.mbtiles"}}).tile_file, "/maps/seoul.mbtiles");
  // The option wins over the setting, and also applies when there is no setting.
  SetMapTileFileOption("/run/given.mbtiles");
  EXPECT_EQ(Read({{"MapTileFile", "/maps/seoul.mbtiles"}}).tile_file, "/run/given.mbtiles");
  EXPECT_EQ(Read({}).tile_file, "/run/given.mbtiles");
  // An empty option means none was given. Without this reset, later tests in the same process
  // would still see the path.
  SetMapTileFileOption("");
  EXPECT_EQ(Read({}).tile_file, "");
  // The server layers stay as they were.
  EXPECT_EQ(Read({{"MapTileFile", "/m.mbtiles"}}).layers[0].url, DefaultMapTileLayer().url);
}

// The zoom arrives as text from the file's metadata. Whole numbers up to 19 are kept, including 0;
// 23 is cut to 19, and text that is empty, not a plain number or too large also gives 19. An empty
// name becomes "Offline map".
TEST(MapSettings, TileFileLayerFromItsMetadata) {
  const struct {
    const char* name;
    const char* max_zoom;
    const char* expected_name;
    int expected_zoom;
  } cases[] = {
      {"Seoul", "16", "Seoul", 16}, {"", "", "Offline map", 19}, {"x", "0", "x", 0},
      {"x", "23", "x", 19},         {"x", "1e3", "x", 19},       {"x", "99999999999", "x", 19},
  };
  for (const auto& c : cases) {
    MapTileLayer l = TileFileLayer(c.name, "&copy; test", c.max_zoom);
    EXPECT_EQ(l.name, c.expected_name) << c.max_zoom;
    EXPECT_EQ(l.max_zoom, c.expected_zoom) << c.max_zoom;
    EXPECT_EQ(l.url, kTileFileUrl);
    EXPECT_EQ(l.attribution, "&copy; test");
  }
}

// Gives each test a folder named after it, under KAVRIN_TEST_TMP or else /tmp. The folder is
// emptied before the test, not after, so files from an earlier run cannot affect the result.
class MbTilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("KAVRIN_TEST_TMP");
    dir_ = std::filesystem::path(tmp ? tmp : "/tmp") / "mbtiles" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(MbTilesTest, TilesAreFoundByWebMapNumbers) {
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "z14";
  const std::string jpeg = "\xFF\xD8\xFF\xE0 z13";
  const std::string path = Path("seoul tiles 서울.mbtiles");
  // The WebP header contains zero bytes, so its length of 16 is given explicitly; otherwise the
  // string would end after five bytes. The path has spaces and Korean letters to show that such
  // names open too.
  ASSERT_TRUE(test::WriteMbTiles(path, {{"name", "Seoul"}, {"maxzoom", "14"}},
                                 {{{14, 13970, 6344}, png},
                                  {{13, 6985, 3172}, jpeg},
                                  {{0, 0, 0}, std::string("RIFF\x04\0\0\0WEBPVP8 ", 16)}}));
  std::string error;
  std::unique_ptr<MbTiles> file = MbTiles::Open(path, &error);
  ASSERT_NE(file, nullptr) << error;
  auto text = [](const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); };
  EXPECT_EQ(text(file->Tile(14, 13970, 6344)), png);
  EXPECT_EQ(text(file->Tile(13, 6985, 3172)), jpeg);
  EXPECT_EQ(TileMimeType(text(file->Tile(14, 13970, 6344))), "image/png");
  EXPECT_EQ(TileMimeType(text(file->Tile(13, 6985, 3172))), "image/jpeg");
  EXPECT_EQ(TileMimeType(text(file->Tile(0, 0, 0))), "image/webp");
  EXPECT_EQ(TileMimeType("GIF89a"), "application/octet-stream");
  // The row counted from the south is another tile; outside the world there is none.
  EXPECT_TRUE(file->Tile(14, 13970, (1 << 14) - 1 - 6344).empty());
  // Rows count from the north. Zoom 14 has 16384 of them, so row 6344 counted from the south would
  // be 16383 - 6344 = 10039, which the file does not hold.
  EXPECT_TRUE(file->Tile(14, 13971, 6344).empty());
  // Zoom 0 is a single tile, so column 1 does not exist. Impossible numbers give an empty result,
  // just like a tile that is absent.
  EXPECT_TRUE(file->Tile(0, 1, 0).empty());
  EXPECT_TRUE(file->Tile(-1, 0, 0).empty());
  EXPECT_TRUE(file->Tile(31, 0, 0).empty());
  EXPECT_EQ(file->Metadata("name"), "Seoul");
  EXPECT_EQ(file->Metadata("maxzoom"), "14");
  // A missing entry reads as empty text, a value for which TileFileLayer has fallbacks for name
  // and zoom.
  EXPECT_EQ(file->Metadata("attribution"), "");
}

TEST_F(MbTilesTest, OtherFilesAreRefusedWithAReason) {
  std::string error;
  EXPECT_EQ(MbTiles::Open(Path("missing.mbtiles"), &error), nullptr);
  EXPECT_NE(error.find("missing.mbtiles"), std::string::npos) << error;
  // SQLite creates a missing database by default, so a plain open would leave an empty file
  // behind.
  EXPECT_FALSE(std::filesystem::exists(Path("missing.mbtiles"))) << "opening created the file";

  // The temporary stream closes at the end of the statement, so the text is on disk before Open
  // reads it.
  std::ofstream(Path("text.mbtiles")) << "not a database at all, just some text\n";
  // Cleared so that the message from the previous refusal cannot satisfy the next check.
  error.clear();
  EXPECT_EQ(MbTiles::Open(Path("text.mbtiles"), &error), nullptr);
  EXPECT_FALSE(error.empty());

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(Path("other.db").c_str(), &db), SQLITE_OK);
  // A genuine SQLite database, but with an unrelated table: being readable by SQLite is not enough
  // to be accepted.
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE places (name TEXT);", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  error.clear();
  EXPECT_EQ(MbTiles::Open(Path("other.db"), &error), nullptr);
  EXPECT_NE(error.find("tiles"), std::string::npos) << error;

  EXPECT_EQ(MbTiles::Open(dir_.string(), &error), nullptr) << "a folder";
}

// F4 closes the main window only together with Alt and otherwise goes to the page, while Space is
// consumed with or without Alt. Keys not singled out, such as letters and arrows, pass through.
TEST(MapKeys, KeysKeptFromThePage) {
  struct Case {
    int vk;
    bool alt;
    MapKeyAction action;
  } cases[] = {
      {VK_F4_, true, MapKeyAction::kCloseMainWindow},
      {VK_F4_, false, MapKeyAction::kPass},
      {VK_ESCAPE_, false, MapKeyAction::kConsume},
      {VK_RETURN_, false, MapKeyAction::kConsume},
      {VK_SPACE_, false, MapKeyAction::kConsume},
      {VK_CANCEL_, false, MapKeyAction::kConsume},
      {VK_SPACE_, true, MapKeyAction::kConsume},
      {'A', false, MapKeyAction::kPass},
      {37, false, MapKeyAction::kPass},  // arrows still pan the map
  };
  for (const Case& c : cases) EXPECT_EQ(FilterMapKeyDown(c.vk, c.alt), c.action) << c.vk;
}

}  // namespace
}  // namespace kavrin
