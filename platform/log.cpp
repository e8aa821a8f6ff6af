/*
 * Builds formatted messages as whole strings, then passes them to the same write-and-flush helper
 * as plain text.
 */
#include "platform/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kavrin {
namespace {

std::string FormatV(const char* format, va_list args) {
  // Measuring uses up a va_list, so it works on a copy and leaves args for the second pass.
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, again);
  va_end(again);
  if (n <= 0) return {};
  std::string text(static_cast<std::size_t>(n), '\0');
  // The limit includes the terminating null: for "abc", n is 3 and the limit 4.
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

void Write(std::FILE* to, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), to);
  std::fflush(to);
}

}  // namespace

void LogError(std::string_view text) { Write(stderr, text); }

void LogErrorf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args);
  va_end(args);
  LogError(text);
}

bool DebugLogEnabled() {
  // Looked up once, at the first call; even an empty value enables the traces.
  static const bool enabled = std::getenv("KAVRIN_DEBUG") != nullptr;
  return enabled;
}

void LogDebug(std::string_view text) {
  if (DebugLogEnabled()) Write(stderr, text);
}

void LogOutput(std::string_view text) { Write(stdout, text); }

void LogOutputf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args);
  va_end(args);
  LogOutput(text);
}

}  // namespace kavrin
