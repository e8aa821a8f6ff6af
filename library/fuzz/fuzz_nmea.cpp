// NMEA sentences and "GPSR" record payloads.
#include <string_view>

#include "library/telemetry_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kavrin;
  GpsFix fix;
  int tokens =
      ParseNmeaSentence(std::string_view(reinterpret_cast<const char*>(data), size), &fix, true);
  // Each token holds at least one character, so there cannot be more tokens than input bytes.
  if (tokens < 0 || static_cast<std::size_t>(tokens) > size) __builtin_trap();
  // Both modes run on the same bytes; without the date, the parser must leave all six time and
  // date fields at zero.
  for (bool with_date : {false, true}) {
    ClipTelemetry t;
    ParseGpsRecords(t, data, size, with_date);
    if (t.gps_fixes.size() != static_cast<std::size_t>(t.gps_count)) __builtin_trap();
    if (static_cast<std::size_t>(t.gps_count) * 8 > size) __builtin_trap();
    for (const GpsFix& f : t.gps_fixes)
      if (!with_date && (f.year || f.month || f.day || f.hour || f.minute || f.second))
        __builtin_trap();
  }
  return 0;
}
