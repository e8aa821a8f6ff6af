#pragma once
// Debugger-output traces: written to standard error only when KAVRIN_DEBUG is set.
#include <string_view>

namespace kavrin {

bool DebugOutputEnabled();
void DebugOutput(std::string_view text);

}  // namespace kavrin
