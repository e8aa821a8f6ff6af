/*
 * Keeps a table of named byte ranges, filled by EmbeddedRegistration constructors and searched by
 * FindEmbedded. It stores bare pointers, so names and bytes must outlive the table.
 */
#include "platform/embedded.h"

#include <string>
#include <vector>

namespace kavrin {
namespace {
struct Entry {
  const char* name;
  const unsigned char* begin;
  const unsigned char* end;
};
// Function-local so registrations from static initialisers never see it unconstructed.
std::vector<Entry>& Table() {
  static std::vector<Entry> table;
  return table;
}
}  // namespace

EmbeddedRegistration::EmbeddedRegistration(const char* name, const unsigned char* begin,
                                           const unsigned char* end) {
  Table().push_back({name, begin, end});
}

std::span<const unsigned char> FindEmbedded(std::string_view name) {
  // The search runs in registration order, so the first of two equal names wins.
  for (const Entry& e : Table())
    if (name == e.name) return {e.begin, static_cast<std::size_t>(e.end - e.begin)};
  return {};
}

}  // namespace kavrin
