/*
 * Writes traces to standard error; the environment is read once, so setting the variable later has
 * no effect.
 */
#include "platform/debug_output.h"

#include <cstdio>
#include <cstdlib>

namespace kavrin {

bool DebugOutputEnabled() {
  static const bool enabled = std::getenv("KAVRIN_DEBUG") != nullptr;
  return enabled;
}

void DebugOutput(std::string_view text) {
  if (!DebugOutputEnabled()) return;
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace kavrin
