// The settings store on an arbitrary file: reading never fails loudly, and a change that was
// stored reads back, with every other value the file gave still there.
#include <unistd.h>

#include <string>

#include "platform/fuzz/fuzz_support.h"
#include "platform/registry.h"

namespace {
bool SameNameForFuzz(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kavrin;
  const std::string path = fuzz::ScratchFolder() + "/registry.txt";
  if (!fuzz::WriteWhole(path, data, size)) return 0;
  const char* key = "Software\\Ardentia\\Setting";
  RegistryStore store(path);
  const std::vector<std::string> before = store.ValueNames(key);
  std::vector<std::optional<RegValue>> values;
  for (const std::string& name : before) values.push_back(store.QueryValue(key, name));
  (void)store.QueryValue("SOFTWARE\\Ardentia\\conf", "RearCamSync");
  if (store.SetValue(key, "Volume", RegValue::Dword(77))) {
    if (store.QueryValue(key, "volume") != RegValue::Dword(77)) __builtin_trap();
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (SameNameForFuzz(before[i], "Volume")) continue;
      if (store.QueryValue(key, before[i]) != values[i]) __builtin_trap();
    }
  }
  ::unlink(path.c_str());
  return 0;
}
