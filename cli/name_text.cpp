/*
 * Turns arbitrary name bytes into text that JSON or a terminal can hold, and back again. Escape
 * walks the name one UTF-8 sequence at a time and writes what it can't keep as \xHH; UnescapeName
 * reverses that. The round trip rests on the backslash itself being escaped, so that each
 * backslash in the output starts an escape.
 */
#include "cli/name_text.h"

#include <cstdint>
#include <cstdio>

namespace kavrin::cli {
namespace {

// Length of the valid UTF-8 sequence at s[i] and its code point, or 0 when the byte there
// does not start one (overlong forms, surrogates and values above U+10FFFF included).
std::size_t Utf8Sequence(std::string_view s, std::size_t i, std::uint32_t* code) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    *code = b0;
    return 1;
  }
  std::size_t len;
  std::uint32_t c, min;
  // 0xC0 and 0xC1 could only start overlong forms, and 0x80 to 0xBF are continuation bytes, so
  // none of them starts a sequence.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the name is refused before its missing bytes are read.
  if (s.size() - i < len) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  // The lead byte alone doesn't rule out everything: E0 80 80 decodes to 0, below the minimum of
  // 0x800 for three bytes.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *code = c;
  return len;
}

void PutEscaped(std::string* out, unsigned char b) {
  static const char kHex[] = "0123456789ABCDEF";
  *out += "\\x";
  *out += kHex[b >> 4];
  *out += kHex[b & 0xF];
}

bool Unprintable(std::uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF;
}

// The name a\b becomes a\x5Cb, and a lone 0xC3 becomes \xC3. With `controls` set, U+0085 becomes
// \xC2\x85, byte by byte, since UnescapeName restores bytes and not code points.
std::string Escape(std::string_view name, bool controls) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    std::uint32_t code = 0;
    const std::size_t len = Utf8Sequence(name, i, &code);
    if (len == 0 || code == '\\' || (controls && Unprintable(code))) {
      // An invalid byte is escaped alone and decoding resumes at the next one, which may start a
      // valid sequence.
      const std::size_t n = len == 0 ? 1 : len;
      for (std::size_t k = 0; k < n; ++k) PutEscaped(&out, static_cast<unsigned char>(name[i + k]));
      i += n;
    } else {
      out.append(name.substr(i, len));
      i += len;
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

template <class Json>
bool Print(const Json& j, int indent) {
  std::string text;
  try {
    // The whole text is built before printing, so a failed dump leaves no partial JSON on standard
    // output.
    text = j.dump(indent);
  } catch (const nlohmann::json::exception& e) {
    std::fprintf(stderr, "kavrin-cli: cannot write the result as JSON: %s\n", e.what());
    return false;
  }
  std::printf("%s\n", text.c_str());
  return true;
}

}  // namespace

std::string JsonName(std::string_view name) { return Escape(name, false); }
std::string DisplayName(std::string_view name) { return Escape(name, true); }

bool UnescapeName(std::string_view text, std::string* name) {
  name->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *name += text[i];
      continue;
    }
    // An escape needs four characters; the length is tested first so that the indexing stays
    // inside the text.
    if (text.size() - i < 4 || text[i + 1] != 'x') return false;
    const int hi = HexValue(text[i + 2]), lo = HexValue(text[i + 3]);
    if (hi < 0 || lo < 0) return false;
    *name += static_cast<char>(hi * 16 + lo);
    // Three here and one from the loop step over the escape.
    i += 3;
  }
  return true;
}

bool PrintJson(const nlohmann::json& j, int indent) { return Print(j, indent); }
bool PrintJson(const nlohmann::ordered_json& j, int indent) { return Print(j, indent); }

}  // namespace kavrin::cli
