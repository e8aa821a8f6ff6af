#pragma once
// Modules of the program itself, loaded when first needed: parts whose libraries are slow to
// load (picture codecs, the map's web engine) stay out of the start of every run.
#include <string>

namespace kavrin {

// Where installed modules live (the library folder's "kavrin").
const char* InstalledModuleFolder();

// Opens the module `name`: from the running program's own folder first (a build tree), else
// from the installed folder. Never closed. On failure returns null and says why in `error`.
void* OpenProgramModule(const char* name, std::string* error);

}  // namespace kavrin
