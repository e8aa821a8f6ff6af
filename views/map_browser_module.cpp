#include <dlfcn.h>

#include <mutex>

#include "platform/program_module.h"
#include "views/map_browser.h"

namespace kavrin {

bool LoadMapBrowserModule(MapBrowserModule* module, std::string* error) {
  static std::once_flag once;
  static MapBrowserModule loaded;
  static std::string why;
  std::call_once(once, [] {
    void* handle = OpenProgramModule(kMapBrowserModuleName, &why);
    if (!handle) return;
    loaded.make = reinterpret_cast<MakeMapBrowserFn>(dlsym(handle, kMakeMapBrowserSymbol));
    loaded.retired =
        reinterpret_cast<RetiredMapBrowsersFn>(dlsym(handle, kRetiredMapBrowsersSymbol));
    if (!loaded.make || !loaded.retired) {
      why = std::string(kMapBrowserModuleName) + " lacks its entry points";
      loaded = {};
    }
  });
  *module = loaded;
  if (!loaded.make) *error = why;
  return loaded.make != nullptr;
}

std::unique_ptr<MapBrowser> MakeModuleMapBrowser(const MapBrowserSetup& setup, std::string* error) {
  MapBrowserModule module;
  if (!LoadMapBrowserModule(&module, error)) return nullptr;
  return std::unique_ptr<MapBrowser>(module.make(&setup, error));
}

}  // namespace kavrin
