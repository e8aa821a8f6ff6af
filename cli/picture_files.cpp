/*
 * Loads the picture module on the first call and hands out copies of its two function pointers.
 * The outcome is kept for the life of the process, failure and its message included, so later
 * calls don't try again.
 */
#include "cli/picture_files.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/program_module.h"

namespace kavrin::cli {

bool LoadPictureFiles(PictureFiles* files, std::string* error) {
  static std::once_flag once;
  static PictureFiles loaded;
  static std::string why;
  std::call_once(once, [] {
    void* handle = OpenProgramModule(kPictureModuleName, &why);
    if (!handle) return;
    loaded.read = reinterpret_cast<ReadPictureFn>(dlsym(handle, kReadPictureSymbol));
    loaded.write = reinterpret_cast<WritePictureFn>(dlsym(handle, kWritePictureSymbol));
    if (!loaded.read || !loaded.write) {
      why = "the picture module lacks its entry points";
      // Clears both pointers, so callers get either both functions or neither.
      loaded = {};
    }
  });
  *files = loaded;
  if (!loaded.read) *error = why;
  return loaded.read != nullptr;
}

}  // namespace kavrin::cli
