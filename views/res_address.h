#pragma once
// The "res://" addresses the map window serves:
//   res://kavrin/324                 the map page (program resource 324)
//   res://kavrin/map/<file>          the page's scripts, styles and icons (program resources)
//   res://kavrin/map/settings.js     tile settings, made when asked
//   res://kavrin/tiles/<z>/<x>/<y>   a tile of the local tile file (".png" may follow)
//   res://KavrinRes.dll/PNG/#330     a PNG of the resource library ("/PNG/330" works too)
#include <string>
#include <string_view>

namespace kavrin {

inline constexpr const char kMapPageAddress[] = "res://kavrin/324";

struct ResTarget {
  enum Kind { kNone, kProgram, kSettings, kLibraryPng, kTile } kind = kNone;
  std::string name;         // program resource name, e.g. "map/324.html"
  int id = 0;               // PNG id of the resource library
  int z = 0, x = 0, y = 0;  // tile
};

ResTarget ResolveResAddress(std::string_view address);
// MIME type by file extension of a program resource.
std::string ResMimeType(std::string_view name);

}  // namespace kavrin
