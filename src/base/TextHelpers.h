// Small text helpers: decimal text of an integer and back, and capitals of the
// ASCII letters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Decimal text without leading zeros; a minus sign for negative values.
std::string IntToStr(int32_t value);
// An optional sign and the digits up to the first other character; 0 when there
// are none. Values beyond the 32-bit range stop at its ends.
int32_t StrToInt(std::string_view text);
// The letters a to z in capitals; every other character as it is.
std::string UpperCase(std::string_view text);
