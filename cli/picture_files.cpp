#include "cli/picture_files.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace kavrin::cli {
namespace {

void* OpenModule(std::string* error) {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::string tried;
  for (const std::filesystem::path& p :
       {ec ? std::filesystem::path() : exe.parent_path() / kPictureModuleName,
        std::filesystem::path(KAVRIN_PICTURE_MODULE_DIR) / kPictureModuleName}) {
    if (p.empty() || !std::filesystem::exists(p, ec)) continue;
    if (void* handle = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    tried += dlerror();
    tried += "; ";
  }
  *error = tried.empty() ? std::string(kPictureModuleName) +
                               " not found next to the program or in " + KAVRIN_PICTURE_MODULE_DIR
                         : tried.substr(0, tried.size() - 2);
  return nullptr;
}

}  // namespace

bool LoadPictureFiles(PictureFiles* files, std::string* error) {
  static std::once_flag once;
  static PictureFiles loaded;
  static std::string why;
  std::call_once(once, [] {
    void* handle = OpenModule(&why);
    if (!handle) return;
    loaded.read = reinterpret_cast<ReadPictureFn>(dlsym(handle, kReadPictureSymbol));
    loaded.write = reinterpret_cast<WritePictureFn>(dlsym(handle, kWritePictureSymbol));
    if (!loaded.read || !loaded.write) {
      why = "the picture module lacks its entry points";
      loaded = {};
    }
  });
  *files = loaded;
  if (!loaded.read) *error = why;
  return loaded.read != nullptr;
}

}  // namespace kavrin::cli
