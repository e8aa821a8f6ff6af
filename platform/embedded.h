#pragma once
// Program resources compiled into the executable (see cmake/KavrinEmbed.cmake).
#include <cstddef>
#include <span>
#include <string_view>

namespace kavrin {

// Bytes of the embedded file with this relative path; empty when there is none.
std::span<const unsigned char> FindEmbedded(std::string_view name);

struct EmbeddedRegistration {
  EmbeddedRegistration(const char* name, const unsigned char* begin, const unsigned char* end);
};

}  // namespace kavrin
