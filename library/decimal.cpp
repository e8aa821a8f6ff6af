/*
 * Reads a double or an int from the front of a text and ignores whatever follows the number. Both
 * parsers strip blanks and one sign first, work on the unsigned rest and put the sign back at the
 * end. Text that holds no number gives 0.
 */
#include "library/decimal.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace kavrin {

namespace {

std::string_view SkipBlanksAndPlus(std::string_view s, bool* negative) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  *negative = false;
  // The sign is taken off here because std::from_chars accepts no leading plus.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    *negative = s[i] == '-';
    ++i;
  }
  return s.substr(i);
}

}  // namespace

double ParseDecimal(std::string_view text) {
  bool negative = false;
  std::string_view s = SkipBlanksAndPlus(text, &negative);
  // A second sign ("+-1") is no number.
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) return 0;
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large or too small: what the C library gives, infinity or zero.
    bool tiny = false;
    for (const char* c = s.data(); c < r.ptr; ++c)
      if (*c == 'e' || *c == 'E') tiny = c + 1 < r.ptr && c[1] == '-';
    v = tiny ? 0.0 : HUGE_VAL;
  } else if (r.ec != std::errc()) {
    return 0;
  }
  return negative ? -v : v;
}

int ParseInteger(std::string_view text) {
  bool negative = false;
  std::string_view s = SkipBlanksAndPlus(text, &negative);
  long long v = 0;
  size_t i = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    // Adding stops once v reaches INT_MAX, so v cannot overflow however many digits follow:
    // "99999999999" stops at 9999999999 and is then cut to 2147483647.
    if (v < INT_MAX) v = v * 10 + (s[i] - '0');
    ++i;
  }
  if (v > INT_MAX) v = INT_MAX;
  return static_cast<int>(negative ? -v : v);
}

}  // namespace kavrin
