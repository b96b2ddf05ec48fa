/*
 * Turns UTF-8 into the book's one-byte characters, one code point at a time. BookText takes code
 * points from NextCodePoint and settles each by the first rule that fits: refuse it, make it a
 * space, drop it, make it a hyphen, or convert it. Each gives at most one byte, so the result is
 * never longer than the source.
 */
#include "tools/publisher/booktext.h"

#include <cstdio>

#include "platform/text/text.h"
#include "tools/publisher/sourceerror.h"

namespace {

constexpr uint32_t kInvalid = 0xFFFFFFFF;
constexpr uint32_t kReplacement = 0xFFFD;

// The code point starting at text[at], advancing at; kInvalid for malformed UTF-8.
uint32_t NextCodePoint(std::string_view text, size_t& at) {
    const auto lead = static_cast<uint8_t>(text[at++]);
    if (lead < 0x80) return lead;
    // Number of bytes that follow the lead, or -1. Leads 0xC0 and 0xC1 could begin only overlong
    // forms; those above 0xF4 come out as 2 here and are refused by the next line.
    int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
    if (extra < 0 || lead > 0xF4) return kInvalid;
    // Keeps the lead's own 5, 4 or 3 bits for 1, 2 or 3 more bytes. For E2 80 93 the code grows
    // from 2 to 0x80 to 0x2013.
    uint32_t code = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if (at >= text.size() || (static_cast<uint8_t>(text[at]) & 0xC0) != 0x80) return kInvalid;
        code = code << 6 | (static_cast<uint8_t>(text[at++]) & 0x3F);
    }
    // Indexed by the number of extra bytes; a smaller code is an overlong form.
    const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kInvalid;
    return code;
}

// U+00A0 is not among these, so a no-break space goes on to the conversion instead of becoming a
// plain one.
bool IsWideSpace(uint32_t c) { return (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000; }
bool Vanishes(uint32_t c) { return c == 0x00AD || c == 0x200B || c == 0x200C || c == 0x200D || c == 0xFEFF; }

std::string CodePointName(uint32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

}  // namespace

std::string BookText(std::string_view utf8, int32_t line) {
    constexpr uint8_t kHyphen = '-';
    constexpr uint32_t kEnDash = 0x2013, kNonBreakingHyphen = 0x2011, kFigureDash = 0x2012, kMinus = 0x2212;
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        const uint32_t c = NextCodePoint(utf8, at);
        // The Markdown parser puts the replacement character where the text was not UTF-8.
        if (c == kInvalid || c == kReplacement) throw TSourceError(line, "the text is not valid UTF-8");
        if (c == '\t' || c == '\n' || c == '\r' || IsWideSpace(c)) {
            out += ' ';
            continue;
        }
        if (Vanishes(c)) continue;
        if (c == kEnDash || c == kNonBreakingHyphen || c == kFigureDash || c == kMinus) {
            out += static_cast<char>(kHyphen);
            continue;
        }
        uint8_t byte = 0;
        const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
        if (control || !plat::text::Windows1252FromUnicode(c, byte))
            throw TSourceError(line, "the character " + CodePointName(c) +
                                         " is not in the book's character set (Windows-1252)");
        out += static_cast<char>(byte);
    }
    return out;
}
