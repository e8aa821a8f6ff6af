#pragma once
// File names and recorder bytes as JSON, XML and a terminal can carry them. File names are
// bytes; JSON and XML need valid UTF-8, and a terminal obeys the escape sequences in them.
// Every byte that cannot be written as it is becomes "\xHH" (two upper-case hex digits) and
// every backslash becomes "\x5C", so replacing each "\xHH" by its byte gives the name back.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kavrin::cli {

// For JSON strings: bytes outside valid UTF-8 and backslashes are escaped; control characters
// stay, JSON escapes them itself.
std::string JsonName(std::string_view name);

// For text output and XML: as JsonName, and also C0 and C1 control characters, DEL and the
// non-characters U+FFFE and U+FFFF, which XML 1.0 cannot hold and terminals act upon.
std::string DisplayName(std::string_view name);

// The bytes back from either form; false when `text` holds a malformed "\x" escape.
bool UnescapeName(std::string_view text, std::string* name);

// Prints `j` with a newline; a string that is still not UTF-8 gives an error line on standard
// error and false instead of an abort.
bool PrintJson(const nlohmann::json& j, int indent = 2);
bool PrintJson(const nlohmann::ordered_json& j, int indent = -1);

}  // namespace kavrin::cli
