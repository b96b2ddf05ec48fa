// A device-backed image that also draws text: it keeps the font of one character
// style selected, measures text in it and draws text straight into its pixels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/xif3.h"
#include "platform/platform.h"

class T2D;

constexpr plat::TFontId NoFont = 0;

struct TTextExtent {
    int32_t Width = 0;   // advance of the whole text
    int32_t Height = 0;  // cell height of the font
};

class TSurface : public TXif {
public:
    TSurface(int32_t width, int32_t height);
    ~TSurface() override;

    // Makes the font and colour of a character style current; other styles change nothing.
    void SelectStyle(int32_t style);
    void ReleaseFont();

    // Measuring and drawing use the font selected in the device context.
    TTextExtent MeasureText(std::string_view text) const;
    int32_t TextWidth(std::string_view text) const;
    int32_t TextHeight(std::string_view text) const;
    int32_t Ascent() const;
    void PutText(std::string_view text, int32_t x, int32_t y);
    // Lines end at carriage returns (line feeds are dropped); each goes below the last.
    void PutTextLines(std::string_view text, int32_t x, int32_t y);

    int32_t CurrentStyle = -1;  // style whose font is selected; -1 none
    plat::TFontId Font = NoFont;
    plat::TFontId PreviousFont = NoFont;  // what Font replaced in the device context
    T2D* ItemMap = nullptr;               // not owned
    uint8_t GlyphTransparency = 255;      // glyph images stay invisible until the book's value is set
    TPixel GlyphKey = 0x00FFFFFF;
};

// With a font in `font`, puts back exactly the font the last opening replaced
// (whatever was selected in between), deletes the plain font it created and
// clears `font`. Then, with a size other than 0, selects a new plain font of
// that face and size and keeps in `font` what the next call puts back.
void SelectPlainFont(plat::TDeviceContext dc, plat::TFontId& font, const std::string& face, int32_t size);

// The surface pages are rendered into; owned by the reader window.
extern TSurface* PageSurface;
