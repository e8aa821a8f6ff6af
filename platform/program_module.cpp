/*
 * Looks for a module beside the running executable, then in the folder fixed at build time, and
 * returns the first that dlopen accepts.
 */
#include "platform/program_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace kavrin {

const char* InstalledModuleFolder() { return KAVRIN_MODULE_DIR; }

void* OpenProgramModule(const char* name, std::string* error) {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::string tried;
  for (const std::filesystem::path& p : {ec ? std::filesystem::path() : exe.parent_path() / name,
                                         std::filesystem::path(KAVRIN_MODULE_DIR) / name}) {
    // An unreadable link leaves an empty path, skipped here. A file that exists but fails to load
    // does not end the search; its message is kept in tried.
    if (p.empty() || !std::filesystem::exists(p, ec)) continue;
    if (void* handle = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    tried += dlerror();
    tried += "; ";
  }
  *error = tried.empty()
               ? std::string(name) + " not found next to the program or in " + KAVRIN_MODULE_DIR
               : tried.substr(0, tried.size() - 2);
  return nullptr;
}

}  // namespace kavrin
