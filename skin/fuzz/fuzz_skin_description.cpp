// The skin description parser on arbitrary documents: records stay within their kind's shape
// and every lookup finds what the maps hold.
#include <string>

#include "skin/skin_description.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kavrin;
  std::string error;
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  const SkinDescription d = ParseSkinDescription(xml, &error);
  bool any = false;
  for (int k = 0; k < kComponentKindCount; ++k) {
    const auto kind = static_cast<ComponentKind>(k);
    for (const auto& [id, rec] : d.of(kind)) {
      any = true;
      if (rec.id != id || rec.kind != kind) __builtin_trap();
      if (rec.bitmap_ids.size() != BitmapFields(kind).size()) __builtin_trap();
      for (int b : rec.bitmap_ids)
        if (b != 0 && BitmapNameForId(b).empty()) __builtin_trap();
      if (!d.FindForBitmaps(id) || !d.FindForRect(id)) __builtin_trap();
    }
  }
  if (any && !error.empty()) __builtin_trap();  // a failed parse leaves the maps empty
  return 0;
}
