/*
 * Gives each style the publisher asks for an index in the book's table and measures the fonts of
 * character styles. A request goes through Find, which remembers exact descriptions, to Index,
 * which compares by the reader's equality rule and adds a style only when none matches. Widths and
 * metrics come from Measured, which creates a platform font on first need and shares it between
 * styles that differ only in colour or link.
 */
#include "tools/publisher/styles.h"

#include <stdexcept>

#include "book/bookstyle.h"

namespace {

// Link styles of pictures and glyphs carry a font name of their own: the reader
// compares the fonts of styles of different kinds, and two empty fonts with the
// same link would make a picture style and a glyph style one.
constexpr const char* kPictureMarker = "Picture";
constexpr const char* kGlyphMarker = "Glyph";

TStyle AsStyle(const TStyleDescription& description) {
    TStyle style(description.Kind);
    style.Font->SetName(description.FontName);
    style.Font->Flags = description.Flags;
    style.Font->Size = description.Size;
    style.Font->Colour = description.Colour;
    style.Link = description.Link;
    return style;
}

// The five built-in styles: mark, picture, glyph, anchor target, anchor reference.
constexpr uint8_t kBuiltInKinds[BuiltInStyles] = {KindMark, KindPicture, KindGlyph, KindMark, KindMark};

}  // namespace

// Fonts holds each platform font once, while several ByStyle pointers may lead to the same one, so
// deletion goes through Fonts.
TStyleSheet::~TStyleSheet() {
    for (auto& [key, measured] : Fonts) plat::DeleteFont(measured.Font);
}

// Saves the scan in Index for descriptions seen before. The index stored may belong to an earlier
// style that the reader holds equal to this one.
uint16_t TStyleSheet::Find(const TStyleDescription& wanted) {
    auto key = std::make_tuple(wanted.FontName, wanted.Flags, wanted.Size, wanted.Colour, wanted.Kind, wanted.Link);
    auto known = Known.find(key);
    if (known != Known.end()) return known->second;
    return Known[key] = Index(wanted);
}

// Built-in styles are tried first, then book styles in order, so the lowest matching index wins.
uint16_t TStyleSheet::Index(const TStyleDescription& wanted) {
    const TStyle style = AsStyle(wanted);
    for (uint16_t i = 0; i < BuiltInStyles; ++i)
        if (TStyle::SameAs(TStyle(kBuiltInKinds[i]), style)) return i;
    for (size_t i = 0; i < BookStyles.size(); ++i)
        if (TStyle::SameAs(AsStyle(BookStyles[i]), style)) return static_cast<uint16_t>(size_t(BuiltInStyles) + i);
    // The sum is the index about to be given: 65535 still fits in uint16_t, 65536 does not.
    if (size_t(BuiltInStyles) + BookStyles.size() > UINT16_MAX)
        throw std::runtime_error("the book needs more than 65535 styles");
    BookStyles.push_back(wanted);
    // Must grow together with BookStyles, since Measured uses one position for both.
    ByStyle.push_back(nullptr);
    return static_cast<uint16_t>(size_t(BuiltInStyles) + BookStyles.size() - 1);
}

uint16_t TStyleSheet::CharStyle(const TFontChoice& font, const std::string& link) {
    if (font.Face.size() > size_t(MaxFaceName))
        throw std::runtime_error("the font name \"" + font.Face + "\" is longer than 31 characters");
    return Find({font.Face, font.Flags, font.Size, font.Colour, KindChar, link});
}

uint16_t TStyleSheet::PictureStyle(const std::string& link) {
    if (link.empty()) return 1;
    return Find({kPictureMarker, 0, 0, 0, KindPicture, link});
}

uint16_t TStyleSheet::GlyphStyle(const std::string& link) {
    if (link.empty()) return 2;
    return Find({kGlyphMarker, 0, 0, 0, KindGlyph, link});
}

bool TStyleSheet::IsCharStyle(uint16_t style) const {
    return style >= BuiltInStyles && size_t(style - BuiltInStyles) < BookStyles.size() &&
           BookStyles[size_t(style - BuiltInStyles)].Kind == KindChar;
}

// Looks first at the style's own pointer, then for a font with the same face, flags and size, and
// only then creates and measures one.
TStyleSheet::TMeasured& TStyleSheet::Measured(uint16_t style) {
    if (!IsCharStyle(style)) throw std::logic_error("style " + std::to_string(style) + " is not a character style");
    TMeasured*& cached = ByStyle[size_t(style - BuiltInStyles)];
    if (cached) return *cached;
    const TStyleDescription& description = BookStyles[size_t(style - BuiltInStyles)];
    auto key = std::make_tuple(description.FontName, description.Flags, description.Size);
    auto found = Fonts.find(key);
    if (found == Fonts.end()) {
        TStyleFont font;
        font.SetName(description.FontName);
        font.Flags = description.Flags;
        font.Size = description.Size;
        TMeasured measured;
        measured.Font = plat::CreateFont(FontSpecOf(font));
        measured.Metrics = plat::FontMetrics(measured.Font);
        // One character at a time, exactly as the reader measures its items.
        for (int c = 0; c < 256; ++c) {
            const char ch = static_cast<char>(c);
            measured.Widths[size_t(c)] = plat::TextWidth(measured.Font, std::string_view(&ch, 1));
        }
        found = Fonts.emplace(key, measured).first;
    }
    // A std::map does not move its elements on insertion and nothing is erased from Fonts, so this
    // pointer stays valid as more fonts are added.
    cached = &found->second;
    return *cached;
}

int32_t TStyleSheet::CharWidth(uint16_t style, uint8_t c) { return Measured(style).Widths[c]; }

const std::array<int32_t, 256>& TStyleSheet::Widths(uint16_t style) { return Measured(style).Widths; }

// Adds up single-character widths, so the sum agrees with CharWidth and ignores kerning. The cast
// keeps codes above 127 from becoming negative indexes.
int32_t TStyleSheet::TextWidth(uint16_t style, std::string_view text) {
    const TMeasured& measured = Measured(style);
    int32_t width = 0;
    for (char c : text) width += measured.Widths[static_cast<uint8_t>(c)];
    return width;
}

plat::TFontMetrics TStyleSheet::Metrics(uint16_t style) { return Measured(style).Metrics; }

plat::TFontId TStyleSheet::FontOf(uint16_t style) { return Measured(style).Font; }
