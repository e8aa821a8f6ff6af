// Escaped names: both forms read back to the exact bytes, JSON takes the JSON form, and the
// display form holds no control character.
#include <nlohmann/json.hpp>
#include <string>

#include "cli/name_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kavrin::cli;
  const std::string name(reinterpret_cast<const char*>(data), size);
  const std::string json = JsonName(name), display = DisplayName(name);
  std::string back;
  if (!UnescapeName(json, &back) || back != name) __builtin_trap();
  if (!UnescapeName(display, &back) || back != name) __builtin_trap();
  try {
    (void)nlohmann::json(json).dump();
  } catch (const nlohmann::json::exception&) {
    __builtin_trap();
  }
  for (unsigned char c : display)
    if (c < 0x20 || c == 0x7f) __builtin_trap();
  (void)UnescapeName(name, &back);  // arbitrary escapes are refused or read, never crash
  return 0;
}
