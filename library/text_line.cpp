#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "library/decimal.h"
#include "library/telemetry_parse.h"

namespace kavrin {

namespace {

double Number(const char* token) { return token ? ParseDecimal(token) : 0; }

// Values beyond a float's range become infinities instead of undefined conversions.
float ToFloat(double v) {
  if (v > FLT_MAX) return INFINITY;
  if (v < -FLT_MAX) return -INFINITY;
  return static_cast<float>(v);
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

int ParseTextLine(ClipTelemetry& t, std::string_view line) {
  std::string text(line.substr(0, line.find('\0')));
  Tokenizer tok(text.data());

  // Label, then the time stamp "YYYY-MM-DD HH:MM:SS"; a line that breaks off before the
  // seconds takes no sample slot.
  if (!tok.Next(":")) return TEXT_LINE_IGNORED;
  const char* date_time[6];
  const char* ends[6] = {"-", "-", " ", ":", ":", " "};
  for (int i = 0; i < 6; ++i)
    if (!(date_time[i] = tok.Next(ends[i]))) return TEXT_LINE_IGNORED;
  const int second = ParseInteger(date_time[5]);

  // Acceleration: after an identifier of 14 characters and a second text field, or
  // directly as "X:<x>" / "X: <x>".
  const char* x = nullptr;
  char* first = tok.Next(" ");
  if (!first) return TEXT_LINE_END_LOAD;
  if (std::strlen(first) == 14) {
    tok.Next(" ");
    tok.Next(":");
    x = tok.Next(" ");
  } else if (std::strncmp(first, "X:", 2) == 0) {
    x = first[2] ? first + 2 : tok.Next(" ");
  } else {
    return TEXT_LINE_END_LOAD;
  }
  tok.Next(":");
  const char* y = tok.Next(" ");
  tok.Next(":");
  const char* z = tok.Next(" ");
  tok.Next("T");  // two numbers the viewer does not use
  tok.Next("V");

  const char* g = tok.Next(" ");
  if (g && g[0] == 'G') {
    if (t.gps_fixes.size() <= static_cast<std::size_t>(t.gps_count))
      t.gps_fixes.resize(static_cast<std::size_t>(t.gps_count) + 1);
    GpsFix& fix = t.gps_fixes[static_cast<std::size_t>(t.gps_count)];
    fix.status = 'A';
    fix.is_rmc = 1;
    fix.filled = 2;
    fix.latitude = Number(tok.Next(" "));
    const char* ns = tok.Next(" ");
    if (ns && Upper(ns[0]) == 'S') fix.latitude = -fix.latitude;
    fix.longitude = Number(tok.Next(" "));
    const char* ew = tok.Next(" ");
    if (ew && Upper(ew[0]) == 'W') fix.longitude = -fix.longitude;
    fix.speed = Number(tok.Next(" "));
  }
  if (second != t.last_second) {
    ++t.gps_count;
    t.last_second = second;
  }
  if (t.g_count < t.total_frames) {
    t.g_samples.push_back(GSample{ToFloat(Number(x)), ToFloat(Number(y)), ToFloat(Number(z))});
    ++t.g_count;
  }
  return t.g_count >= t.total_frames ? TEXT_LINE_END_LOAD : TEXT_LINE_SAMPLE;
}

}  // namespace kavrin
