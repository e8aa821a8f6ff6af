#pragma once
// The program's one way to write diagnostics. Three channels, each written as given, one
// write per call, so lines of different threads never mix:
// - errors: standard error, always (the engine's and the windows' failure messages);
// - debug traces: standard error, only when KAVRIN_DEBUG is set (what a debugger would show);
// - traces on standard output (the readers' and the map page's notes).
// The renderer results ("[n] hr = ...") keep their own stream, EngineShared::trace_out.
#include <string_view>

namespace kavrin {

void LogError(std::string_view text);
void LogErrorf(const char* format, ...) __attribute__((format(printf, 1, 2)));

bool DebugLogEnabled();
void LogDebug(std::string_view text);

void LogOutput(std::string_view text);
void LogOutputf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kavrin
