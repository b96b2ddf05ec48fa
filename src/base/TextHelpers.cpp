/*
 * Converts integers to decimal text and back and capitalises ASCII letters by comparing character
 * codes, so the locale plays no part.
 */
#include "base/TextHelpers.h"

#include <algorithm>
#include <limits>

std::string IntToStr(int32_t value) { return std::to_string(value); }

int32_t StrToInt(std::string_view text) {
    constexpr int64_t Lowest = std::numeric_limits<int32_t>::min();
    constexpr int64_t Highest = std::numeric_limits<int32_t>::max();
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    int64_t magnitude = 0;
    // Capping after each digit keeps magnitude * 10 far inside 64 bits however long the text is.
    // The cap is one above Highest so that "-2147483648" comes out exactly, while "2147483648" is
    // clamped to 2147483647.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        magnitude = std::min<int64_t>(magnitude * 10 + (text[at] - '0'), Highest + 1);
    return static_cast<int32_t>(std::clamp<int64_t>(negative ? -magnitude : magnitude, Lowest, Highest));
}

std::string UpperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}
