#pragma once
// Wall-clock times as the recorder writes them into clip names: calendar arithmetic without a
// time zone, so that a name's time plus seconds is the recorder's own clock time.
#include <cstdint>
#include <string>

namespace kavrin {

// Seconds since 1970 of a calendar time taken as UTC (out-of-range fields roll over, as
// timegm does).
std::int64_t WallSeconds(int year, int month, int day, int hour, int minute, int second);

// "YYYY-MM-DD hh:mm:ss" of such seconds; empty when the calendar cannot hold them.
std::string FormatWallClock(std::int64_t seconds);

}  // namespace kavrin
