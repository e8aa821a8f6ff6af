#include "skin/skin_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kavrin {

void SkinTrace(const char* source, int line, int level, const char* format, ...) {
  const char* debug = std::getenv("KAVRIN_DEBUG");
  if (!debug || !*debug) return;
  char frame[256];
  std::snprintf(frame, sizeof frame, "$$@@%s(%d)$$@@%d$$@@", source, line, level);
  char message[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  std::string text = std::string(frame) + message;
  if (text.size() > 255) text.resize(255);
  std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace kavrin
