#pragma once
// The parsers behind the telemetry readers: GPS sentence records and text-stream lines.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "library/telemetry.h"

namespace kavrin {

// Splits a writable, terminated line the way the recorder's text is read: each call names
// the characters that end the next token; such characters before a token are skipped.
class Tokenizer {
 public:
  explicit Tokenizer(char* text) : next_(text) {}
  // The next token (terminated in place), or nullptr when the text is used up.
  char* Next(const char* separators);

 private:
  char* next_;
};

// Fills `fix` from one NMEA sentence (fields split at commas, empty fields skipped); time
// and date only when asked. Returns the number of tokens.
int ParseNmeaSentence(std::string_view sentence, GpsFix* fix, bool with_time_and_date);

// Records of a "GPSR" payload: 4 bytes, a little-endian length L, L bytes of one sentence.
// Replaces the clip's fixes; none when no record is complete.
void ParseGpsRecords(ClipTelemetry& t, const std::uint8_t* payload, std::size_t size,
                     bool with_time_and_date);

// Samples of a "SENS" payload: three little-endian floats each; a partial sample is dropped.
// Replaces the clip's samples.
void ParseSensSamples(ClipTelemetry& t, const std::uint8_t* payload, std::size_t size);

enum TextLineResult {
  TEXT_LINE_IGNORED,   // broke off before the seconds: no sample slot
  TEXT_LINE_SAMPLE,    // filled the next sample slot (and the fix of its second)
  TEXT_LINE_END_LOAD,  // the acceleration part is not as expected, or the clip is full
};
// Parses one line of the text stream into the clip's working arrays.
int ParseTextLine(ClipTelemetry& t, std::string_view line);

}  // namespace kavrin
