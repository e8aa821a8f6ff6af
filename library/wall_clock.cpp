/*
 * Converts between calendar fields and seconds since 1970 through the C library's UTC functions,
 * so neither direction depends on the machine's time zone.
 */
#include "library/wall_clock.h"

#include <cstdio>
#include <ctime>

namespace kavrin {

std::int64_t WallSeconds(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  // tm counts years from 1900 and months from 0: March 2024 is stored as 124 and 2.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return static_cast<std::int64_t>(timegm(&t));
}

std::string FormatWallClock(std::int64_t seconds) {
  const auto at = static_cast<std::time_t>(seconds);
  std::tm shown{};
  if (!gmtime_r(&at, &shown)) return {};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", shown.tm_year + 1900,
                shown.tm_mon + 1, shown.tm_mday, shown.tm_hour, shown.tm_min, shown.tm_sec);
  return text;
}

}  // namespace kavrin
