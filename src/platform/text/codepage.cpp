// Windows-1252, the character set of every text the system draws.
#include <array>

#include "platform/text/text.h"

namespace plat::text {
namespace {

// 0x80..0x9F; the five unassigned positions map to themselves, as Windows does.
constexpr std::array<uint16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Covers code points below 0x10000, enough for all that the table and single bytes yield. 0x20AC
// takes the last branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace

uint32_t UnicodeFromWindows1252(uint8_t byte) {
    // Outside 0x80..0x9F a byte equals its code point.
    return byte >= 0x80 && byte <= 0x9F ? HighControls[byte - 0x80] : byte;
}

// Leaves byte untouched when it returns false. Code points 0x80..0x9F go through the table, so
// 0x81 maps to itself but 0x80 has no byte.
bool Windows1252FromUnicode(uint32_t codePoint, uint8_t& byte) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        byte = uint8_t(codePoint);
        return true;
    }
    for (size_t i = 0; i < HighControls.size(); ++i) {
        if (HighControls[i] == codePoint) {
            // The position gives the byte: 0x2122 stands at index 25, so it becomes 0x99.
            byte = uint8_t(0x80 + i);
            return true;
        }
    }
    return false;
}

std::string Utf8FromWindows1252(std::string_view text) {
    std::string out;
    // A lower bound only, since bytes from 0x80 up grow to two or three.
    out.reserve(text.size());
    for (char c : text) AppendUtf8(out, UnicodeFromWindows1252(uint8_t(c)));
    return out;
}

}  // namespace plat::text
