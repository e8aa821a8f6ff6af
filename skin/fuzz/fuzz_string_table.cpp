// String tables of the resource library: a table either parses or is refused, and what it
// gives back is a table of its own lines.
#include <map>
#include <string>

#include "skin/resource_library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kavrin;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::map<int, std::string> table;
  if (!ResourceLibrary::ParseStringTable(text, &table)) return 0;
  std::size_t lines = 1;
  for (char c : text) lines += c == '\n';
  if (table.size() > lines) __builtin_trap();
  for (const auto& [id, value] : table) {
    if (id < 0) __builtin_trap();
    if (value.size() > text.size()) __builtin_trap();
  }
  return 0;
}
