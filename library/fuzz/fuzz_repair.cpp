// The repair on a copy of arbitrary bytes. Whatever it does must leave a consistent file
// or the original bytes, and a repaired file must keep every byte before its index except
// the few header fields the repair writes.
#include <unistd.h>

#include "library/avi_repair.h"
#include "library/clip_name.h"
#include "library/file_bytes.h"
#include "platform/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kavrin::fuzz::SilenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kavrin;
  const std::string original = fuzz::ScratchFolder() + "/2017_0125_103000_NOR_EXIT.AVI";
  if (!fuzz::WriteWhole(original, data, size)) return 0;

  std::string path = original;
  int r = RepairInterruptedAvi(path);
  std::vector<std::uint8_t> after = fuzz::ReadWhole(path);
  const bool same = after.size() == size && std::equal(after.begin(), after.end(), data);

  if (r == 0) {
    if (path != original || !same) __builtin_trap();  // untouched means untouched
  } else if (r == 1 && !same) {
    if (path != RepairedName(original)) __builtin_trap();
    // Consistent sizes, an index at the end, and no recording data lost before it.
    if (after.size() < 20 || Le32(after.data() + 4) + std::uint64_t(8) != after.size())
      __builtin_trap();
    // The index is the chunk that ends the file.
    std::size_t index_at = 0;
    for (std::size_t at = after.size() - 8; at >= 12; --at) {
      if (FourCc(after.data() + at, "idx1") &&
          at + 8 + std::uint64_t(Le32(after.data() + at + 4)) == after.size()) {
        index_at = at;
        break;
      }
    }
    if (index_at == 0 || index_at + 8 + Le32(after.data() + index_at + 4) != after.size())
      __builtin_trap();
    if (index_at > size + 1) __builtin_trap();  // after the last chunk and its pad byte
    std::size_t changed = 0;
    for (std::size_t i = 0; i < index_at && i < size; ++i) changed += after[i] != data[i];
    if (changed > 4 * 10) __builtin_trap();  // the patched header fields, nothing else
  } else if (r != 1) {
    __builtin_trap();
  }
  ::unlink(path.c_str());
  ::unlink(original.c_str());
  return 0;
}
