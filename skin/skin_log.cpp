/*
 * Joins a source-and-level frame with a printf-style message into one debug line, and formats
 * nothing when the debug log is off.
 */
#include "skin/skin_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/log.h"

namespace kavrin {

void SkinTrace(const char* source, int line, int level, const char* format, ...) {
  if (!DebugLogEnabled()) return;
  char frame[256];
  std::snprintf(frame, sizeof frame, "$$@@%s(%d)$$@@%d$$@@", source, line, level);
  char message[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  std::string text = std::string(frame) + message;
  // Two full buffers would join to 510 characters; the newline comes after the cut.
  if (text.size() > 255) text.resize(255);
  LogDebug(text + "\n");
}

}  // namespace kavrin
