/*
 * Turns the payloads of GPS and G-sensor records into the fixes and samples of a clip.
 * ParseGpsRecords walks the records twice, first to count those that fit and then to parse each
 * with ParseNmeaSentence, which cuts a private copy of the text with Tokenizer. Records without a
 * full position borrow one from a neighbour, so the list keeps one fix per record.
 * ParseSensSamples is independent of this and only decodes floats.
 */
#include <cmath>
#include <cstring>
#include <string>

#include "library/decimal.h"
#include "library/file_bytes.h"
#include "library/telemetry_parse.h"

namespace kavrin {

char* Tokenizer::Next(const char* separators) {
  if (!next_) return nullptr;
  char* s = next_ + std::strspn(next_, separators);
  if (*s == 0) {
    next_ = nullptr;
    return nullptr;
  }
  char* end = s + std::strcspn(s, separators);
  if (*end) {
    *end = 0;
    next_ = end + 1;
  } else {
    // The token ran to the end of the text, so the following call must return nullptr and not step
    // past the terminator.
    next_ = nullptr;
  }
  return s;
}

namespace {

// A token too short for the position gives 0, and a single remaining digit is read alone: "103" at
// 2 gives 3.
int TwoDigits(const char* token, size_t at) {
  size_t n = std::strlen(token);
  if (at >= n) return 0;
  return ParseInteger(std::string_view(token + at, std::min<size_t>(2, n - at)));
}

// "ddmm.mmmm" (2 degree digits) or "dddmm.mmmm" (3): degrees, then minutes from the rest.
double Degrees(const char* token, size_t degree_digits) {
  double value = ParseDecimal(token);
  // With two degree digits, "5130.5" gives 51 whole degrees and 30.5 minutes, about 51.508.
  double whole = std::trunc(value / 100);
  size_t n = std::strlen(token);
  double minutes = n > degree_digits ? ParseDecimal(token + degree_digits) : 0;
  return whole + minutes / 60;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

int ParseNmeaSentence(std::string_view sentence, GpsFix* fix, bool with_time_and_date) {
  // Tokenizer writes terminators into its text, so it must not run on the caller's bytes.
  std::string text(sentence);  // terminated copy
  Tokenizer tok(text.data());
  int count = 0;
  for (char* t = tok.Next(","); t; t = tok.Next(","), ++count) {
    switch (count) {
      case 0:
        fix->is_rmc = std::strncmp(t, "$GPRMC", 6) == 0 ? 1 : 0;
        break;
      case 1:
        if (with_time_and_date) {
          fix->hour = TwoDigits(t, 0);
          fix->minute = TwoDigits(t, 2);
          fix->second = TwoDigits(t, 4);
        }
        break;
      case 2:
        fix->status = t[0];
        break;
      case 3:
        fix->latitude = Degrees(t, 2);
        break;
      case 4:
        // The hemisphere letter comes after its number, so the value already stored is negated.
        if (Upper(t[0]) == 'S') fix->latitude = -fix->latitude;
        break;
      case 5:
        fix->longitude = Degrees(t, 3);
        break;
      case 6:
        if (Upper(t[0]) == 'W') fix->longitude = -fix->longitude;
        break;
      case 7:
        fix->speed = ParseDecimal(t);
        break;
      case 9:
        if (with_time_and_date) {
          // The date is day, month, year: "250117" becomes 25, 1 and 2017.
          fix->day = TwoDigits(t, 0);
          fix->month = TwoDigits(t, 2);
          fix->year = 2000 + TwoDigits(t, 4);
        }
        break;
      default:
        break;
    }
  }
  return count;
}

void ParseGpsRecords(ClipTelemetry& t, const std::uint8_t* payload, std::size_t size,
                     bool with_time_and_date) {
  // Count the records that lie within the payload first; only those become fixes.
  int count = 0;
  // Since len is checked against what remains, pos never passes size and the subtraction cannot
  // wrap. With 20 bytes and a first length of 4, pos becomes 12; a second length of 0 still fits,
  // while 1 ends the count.
  for (std::size_t pos = 0; size - pos >= 8;) {
    std::uint32_t len = Le32(payload + pos + 4);
    if (len > size - pos - 8) break;
    ++count;
    pos += 8 + std::size_t(len);
  }
  t.gps_fixes.assign(static_cast<std::size_t>(count), GpsFix{});
  t.gps_count = count;

  bool any_complete = false;
  GpsFix last_complete;
  std::size_t pos = 0;
  for (int i = 0; i < count; ++i) {
    // The lengths need no second check, because this loop takes the same steps as the counting
    // loop and stops at count.
    std::uint32_t len = Le32(payload + pos + 4);
    std::string_view sentence(reinterpret_cast<const char*>(payload + pos + 8), len);
    pos += 8 + std::size_t(len);
    GpsFix& fix = t.gps_fixes[static_cast<std::size_t>(i)];
    int tokens =
        ParseNmeaSentence(sentence.substr(0, sentence.find('\0')), &fix, with_time_and_date);
    // Seven tokens reach the east or west letter, so the position is complete. A void sentence
    // such as "$GPRMC,103000,V,,,,,,250117" yields only four, as empty fields are skipped.
    if (tokens >= 7) {
      // The first complete fix also fills every earlier record, with speed 0.
      if (!any_complete) {
        GpsFix copy = fix;
        copy.speed = 0;
        for (int k = 0; k < i; ++k) t.gps_fixes[static_cast<std::size_t>(k)] = copy;
      }
      any_complete = true;
      last_complete = fix;
      last_complete.speed = 0;
    } else {
      if (any_complete) fix = last_complete;
      // An incomplete record repeats the fix before it, standing still. If no position has been
      // seen yet, that copy is temporary: the first complete record overwrites it, or the whole
      // list is cleared.
      if (i > 0) {
        fix = t.gps_fixes[static_cast<std::size_t>(i - 1)];
        fix.speed = 0;
      }
    }
  }
  if (!any_complete) {
    t.gps_fixes.clear();
    t.gps_count = 0;
  }
}

void ParseSensSamples(ClipTelemetry& t, const std::uint8_t* payload, std::size_t size) {
  const std::size_t n = size / 12;
  t.g_samples.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    float v[3];
    for (int k = 0; k < 3; ++k) {
      std::uint32_t u = Le32(payload + 12 * i + 4 * k);
      // Copying the bits reads the integer as a float without breaking the aliasing rules.
      std::memcpy(&v[k], &u, 4);
    }
    t.g_samples[i] = GSample{v[0], v[1], v[2]};
  }
  t.g_count = static_cast<int>(n);
}

}  // namespace kavrin
