// Text-stream lines: the input is split at newlines and fed line by line, as the chunks of
// one clip.
#include <string_view>

#include "library/telemetry_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kavrin;
  ClipTelemetry t;
  t.total_frames = 64;
  std::string_view all(reinterpret_cast<const char*>(data), size);
  int lines = 0;
  while (!all.empty()) {
    std::size_t nl = all.find('\n');
    std::string_view line = all.substr(0, nl);
    all = nl == std::string_view::npos ? std::string_view() : all.substr(nl + 1);
    ++lines;
    int r = ParseTextLine(t, line);
    if (r != TEXT_LINE_IGNORED && r != TEXT_LINE_SAMPLE && r != TEXT_LINE_END_LOAD)
      __builtin_trap();
    if (t.g_count > t.total_frames || t.gps_count > lines) __builtin_trap();
    if (t.g_samples.size() != static_cast<std::size_t>(t.g_count)) __builtin_trap();
    if (t.gps_fixes.size() > static_cast<std::size_t>(t.gps_count) + 1) __builtin_trap();
    if (r == TEXT_LINE_END_LOAD) break;
  }
  return 0;
}
