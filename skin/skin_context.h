#pragma once
// SkinContext: what a skinned window takes from the program when it is made: the skin's
// bitmaps and rectangles, the resource library's strings, and the language to read them in.
// Both pointers must outlive the window; either may be null (a window without its skin).
#include <cstdint>

namespace kavrin {

class ResStorage;
class ResourceLibrary;

struct SkinContext {
  ResStorage* skin = nullptr;
  const ResourceLibrary* strings = nullptr;
  std::uint16_t language = 1033;
};

}  // namespace kavrin
