#pragma once
// The four host operations of the map window that the map feed drives.
#include <string>

namespace kavrin {

class MapHost {
 public:
  virtual ~MapHost() = default;
  // 1 when online and the page's "InitVal" is "true", otherwise -1 (never 0).
  virtual int IsMapReady() = 0;
  // 0 when the text ran, 1 otherwise.
  virtual int RunScript(const std::string& script) = 0;
  virtual int MoveTo(double latitude, double longitude) = 0;
  virtual int AddDrivePath(const std::string& path, const std::string& markers) = 0;
};

}  // namespace kavrin
