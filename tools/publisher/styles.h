// The book's styles as the publisher hands them out, and the widths the reader
// will measure for them: every character width comes from the platform's text
// layer through the same font description the page surface realises.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/platform.h"
#include "tools/bookwriter.h"

// A character style's font: face, bold/italic/underline flags, size in points
// and a Windows colour value (red in the low byte).
struct TFontChoice {
    std::string Face;
    uint8_t Flags = 0;
    int32_t Size = 12;
    int32_t Colour = 0;
};

class TStyleSheet {
public:
    TStyleSheet() = default;
    ~TStyleSheet();
    TStyleSheet(const TStyleSheet&) = delete;
    TStyleSheet& operator=(const TStyleSheet&) = delete;

    // The table index of a style, added on first use. Styles the reader would
    // take for one (by its own equality rule) share an index.
    uint16_t CharStyle(const TFontChoice& font, const std::string& link = "");
    // Pictures (copied opaque) and glyph images (blended, key colour left out)
    // that carry a link; without a link the built-in styles 1 and 2 serve.
    uint16_t PictureStyle(const std::string& link);
    uint16_t GlyphStyle(const std::string& link);

    // Widths and metrics of character styles, as the reader measures them.
    int32_t CharWidth(uint16_t style, uint8_t c);
    const std::array<int32_t, 256>& Widths(uint16_t style);  // by character code
    int32_t TextWidth(uint16_t style, std::string_view text);
    plat::TFontMetrics Metrics(uint16_t style);
    plat::TFontId FontOf(uint16_t style);

    bool IsCharStyle(uint16_t style) const;
    const std::vector<TStyleDescription>& Styles() const { return BookStyles; }

private:
    struct TMeasured {
        plat::TFontId Font = 0;
        plat::TFontMetrics Metrics;
        std::array<int32_t, 256> Widths{};
    };
    uint16_t Find(const TStyleDescription& style);
    uint16_t Index(const TStyleDescription& style);
    TMeasured& Measured(uint16_t style);

    std::vector<TStyleDescription> BookStyles;  // table index 5 + position
    // Descriptions asked for before, with the index they got.
    std::map<std::tuple<std::string, uint8_t, int32_t, int32_t, uint8_t, std::string>, uint16_t> Known;
    // Fonts by face, flags and size: colours and links do not change a width.
    std::map<std::tuple<std::string, uint8_t, int32_t>, TMeasured> Fonts;
    std::vector<TMeasured*> ByStyle;  // per book style, once measured
};
