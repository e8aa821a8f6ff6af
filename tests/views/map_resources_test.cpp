#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/registry.h"
#include "platform/settings.h"
#include "tests/support/test_tmp.h"
#include "views/map_keys.h"
#include "views/map_settings.h"
#include "views/res_address.h"

namespace kavrin {
namespace {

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
  };
  for (const Case& c : cases) {
    ResTarget t = ResolveResAddress(c.address);
    EXPECT_EQ(t.kind, c.kind) << c.address;
    EXPECT_EQ(t.name, c.name) << c.address;
    EXPECT_EQ(t.id, c.id) << c.address;
  }
}

TEST(ResAddress, MimeTypes) {
  EXPECT_EQ(ResMimeType("map/324.html"), "text/html");
  EXPECT_EQ(ResMimeType("map/a.JS"), "application/javascript");
  EXPECT_EQ(ResMimeType("map/leaflet/leaflet.css"), "text/css");
  EXPECT_EQ(ResMimeType("map/icons/current.svg"), "image/svg+xml");
  EXPECT_EQ(ResMimeType("map/x.png"), "image/png");
  EXPECT_EQ(ResMimeType("map/noext"), "application/octet-stream");
}

using Values = std::map<std::string, std::string>;

MapTileSettings Read(const Values& v) {
  return ReadMapTileSettings([&](const std::string& name) -> std::optional<std::string> {
    auto it = v.find(name);
    if (it == v.end()) return std::nullopt;
    return it->second;
  });
}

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
  EXPECT_EQ(s.layers[0].name, "Map 1");
}

TEST(MapSettings, ScriptCarriesTheValuesEscaped) {
  MapTileSettings s;
  s.layers.push_back(
      {"A \"quoted\" </script>", "https://t.example/{z}/{x}/{y}.png", "line\nbreak \\ back", 18});
  std::string script = MapSettingsScript(s);
  const std::string head = "var kavrinTileLayers = ";
  ASSERT_EQ(script.rfind(head, 0), 0u);
  ASSERT_EQ(script.substr(script.size() - 2), ";\n");
  auto parsed = nlohmann::json::parse(script.substr(head.size(), script.size() - head.size() - 2));
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed[0]["name"], "A \"quoted\" </script>");
  EXPECT_EQ(parsed[0]["attribution"], "line\nbreak \\ back");
  EXPECT_EQ(parsed[0]["maxZoom"], 18);
}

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
