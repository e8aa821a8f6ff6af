// The resource library opened from arbitrary bytes (a zip archive when it works), and every
// kind of resource looked up in it.
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/fuzz/fuzz_support.h"
#include "skin/resource_library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kavrin;
  const std::string path = fuzz::ScratchFolder() + "/KavrinRes.dll";
  if (!fuzz::WriteWhole(path, data, size)) return 0;
  std::string error;
  std::unique_ptr<ResourceLibrary> lib = ResourceLibrary::Open(path, &error);
  if (!lib) {
    if (error.empty()) __builtin_trap();
  } else {
    for (int lang : {LANG_ENGLISH, LANG_JAPANESE, LANG_KOREAN, LANG_RUSSIAN}) {
      (void)lib->LoadSkin(lang);
      (void)lib->LoadString(160, lang);
    }
    for (int id : {500, 509, 614, 650}) (void)lib->LoadBitmap(id);
    (void)lib->LoadPng(330);
    (void)lib->HasEntry("skin/1033.xml");
  }
  ::unlink(path.c_str());
  return 0;
}
