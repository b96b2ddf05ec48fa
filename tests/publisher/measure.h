// Line widths worked out afresh from the text layer, as the reader measures
// them: characters one by one in their style's font, a page reference as
// "0000" in the font of the character before it, pictures by their width.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string_view>
#include <tuple>

#include "book/bookstyle.h"
#include "platform/platform.h"
#include "tools/bookwriter.h"

// Adds up a composed line's natural width item by item, so a test can hold it against the width
// stored in the line. The style number of an item picks the rule: from BuiltInStyles upward it
// indexes the book's own styles, below that it has a fixed meaning. Fonts are made on first use
// and kept until the object goes; the book is held by reference and must outlive it.
class TLineMeasure {
public:
    explicit TLineMeasure(const TBookDescription& book) : Book(book) {}
    ~TLineMeasure() {
        for (auto& [key, font] : Fonts) plat::DeleteFont(font);
    }
    // The destructor deletes the fonts, so a copy would delete the same ones a second time.
    TLineMeasure(const TLineMeasure&) = delete;
    TLineMeasure& operator=(const TLineMeasure&) = delete;

    // A built-in style wraps below zero here and at() throws, so the two tests below check the
    // range first.
    const TStyleDescription& StyleAt(uint16_t style) const { return Book.Styles.at(style - BuiltInStyles); }
    bool IsCharStyle(uint16_t style) const { return style >= BuiltInStyles && StyleAt(style).Kind == KindChar; }
    bool IsImageStyle(uint16_t style) const {
        return style == 1 || style == 2 || (style >= BuiltInStyles && StyleAt(style).Kind != KindChar);
    }

    plat::TFontId FontOf(uint16_t style) {
        const TStyleDescription& s = StyleAt(style);
        auto key = std::make_tuple(s.FontName, s.Flags, s.Size);
        auto found = Fonts.find(key);
        if (found != Fonts.end()) return found->second;
        TStyleFont font;
        font.SetName(s.FontName);
        font.Flags = s.Flags;
        font.Size = s.Size;
        return Fonts[key] = plat::CreateFont(FontSpecOf(font));
    }

    int32_t CharWidth(uint16_t style, char c) { return plat::TextWidth(FontOf(style), std::string_view(&c, 1)); }

    int32_t NaturalWidth(const TLineDescription& line) {
        int32_t width = 0;
        uint16_t lastChar = 0;
        for (const TItemDescription& item : line.Items) {
            if (IsCharStyle(item.Style)) {
                width += CharWidth(item.Style, char(item.Code));
                lastChar = item.Style;
            } else if (item.Style == 4) {
                // Zero means no character seen yet. The failure is recorded and the sum goes on
                // without the reference, since StyleAt(0) would throw.
                EXPECT_NE(lastChar, 0) << "a page reference without a character before it on its line";
                if (lastChar) width += plat::TextWidth(FontOf(lastChar), "0000");
            } else if (IsImageStyle(item.Style)) {
                // Other built-in styles, such as the anchor mark 3, match no branch and add no
                // width.
                width += Book.Images.at(item.Code).Width;
            }
        }
        return width;
    }

private:
    const TBookDescription& Book;
    std::map<std::tuple<std::string, uint8_t, int32_t>, plat::TFontId> Fonts;
};
