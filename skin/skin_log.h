#pragma once
// Failure lines of the skinned windows. They go to the debug channel: standard error, only
// when KAVRIN_DEBUG is set.
namespace kavrin {

constexpr int kSkinLogLevel = 4096;

// The line is "$$@@<source>(<line>)$$@@<level>$$@@<message>", each step cut to 256 characters.
void SkinTrace(const char* source, int line, int level, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

}  // namespace kavrin
