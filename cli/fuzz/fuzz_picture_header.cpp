// Picture headers: sizes are read from any bytes without reading past them, and a size read
// from a prefix is the size read from the whole.
#include <vector>

#include "cli/picture_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kavrin::cli;
  // An exact copy, so the sanitizer sees any read past the end.
  const std::vector<std::uint8_t> bytes(data, data + size);
  PictureSize whole;
  const bool ok = ReadPictureSize(bytes.data(), bytes.size(), &whole);
  if (ok && (whole.width < 0 || whole.height < 0)) __builtin_trap();
  for (std::size_t cut = 0; cut < size; cut += 1 + size / 16) {
    const std::vector<std::uint8_t> prefix(data, data + cut);
    PictureSize part;
    if (ReadPictureSize(prefix.data(), prefix.size(), &part) &&
        (!ok || part.width != whole.width || part.height != whole.height))
      __builtin_trap();
  }
  return 0;
}
