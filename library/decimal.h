#pragma once
// Text to number as the C library reads it (leading blanks, a sign, then as much of a number
// as there is), always with "." as the decimal separator whatever the process locale.
#include <string_view>

namespace kavrin {

double ParseDecimal(std::string_view text);
int ParseInteger(std::string_view text);

}  // namespace kavrin
