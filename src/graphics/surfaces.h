// A device-backed image that also draws text: it keeps the font of one character
// style selected, measures text in it and draws text straight into its pixels.
// Each character style's font is made once, with its colour, ascent, cell
// height and advances, and kept while the surface lives; switching styles
// selects the kept font.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "book/bookstyle.h"
#include "graphics/xif3.h"
#include "platform/platform.h"

class T2D;

constexpr plat::TFontId NoFont = 0;

struct TTextExtent {
    int32_t Width = 0;   // advance of the whole text
    int32_t Height = 0;  // cell height of the font
};

// What a character style is drawn and measured with on one surface.
struct TStyleFace {
    plat::TFontId Font = NoFont;
    uint32_t Colour = 0;  // Windows colour value
    int32_t Ascent = 0;
    int32_t Height = 0;   // cell height
    std::array<int32_t, 256> Advance{};
};

// Which font and colour text is drawn in; enough to put a surface back as it was.
struct TTextState {
    int32_t Style = -1;
    plat::TFontId Font = NoFont;
    plat::TFontId PreviousFont = NoFont;
    plat::TFontId Selected = NoFont;  // the font of the device context
    uint32_t Colour = 0;
    bool operator==(const TTextState&) const = default;
};

// What one drawing read from the text state and left in it.
struct TTextTrace {
    TTextState Start, End;
    bool Selected = false;    // a character style was selected
    bool Independent = true;  // nothing was measured or drawn before that
};

class TSurface : public TXif {
public:
    TSurface(int32_t width, int32_t height);
    ~TSurface() override;

    // Makes the font and colour of a character style current; other styles
    // change nothing. Inline for the common case of the style already current.
    void SelectStyle(int32_t style) {
        if (style == CurrentStyle && KindOf(style) == KindChar) {
            Unselected = false;
            return;
        }
        SelectAnotherStyle(style);
    }
    // Puts back the font the first selection replaced; the style's font is kept.
    void ReleaseFont();

    // Measuring and drawing use the font selected in the device context.
    TTextExtent MeasureText(std::string_view text) const;
    int32_t TextWidth(std::string_view text) const;
    int32_t TextHeight(std::string_view text) const;
    int32_t Ascent() const;
    void PutText(std::string_view text, int32_t x, int32_t y);
    // Lines end at carriage returns (line feeds are dropped); each goes below the last.
    void PutTextLines(std::string_view text, int32_t x, int32_t y);

    // The face of the selected style while its font is the one selected in the
    // device context; none otherwise.
    const TStyleFace* CurrentFace() const;

    TTextState TextState() const;
    // Only with a state this surface had: the fonts it names are kept alive.
    void SetTextState(const TTextState& state);

    // Follows a drawing from here to EndTrace.
    void BeginTrace();
    TTextTrace EndTrace();
    // Puts the text state where the traced drawing would have left it, had it
    // started from the current state; false, changing nothing, when the
    // drawing read a state other than this one. Only for drawings traced on
    // this surface since the style table last changed.
    bool ContinueAfter(const TTextTrace& trace);

    int32_t CurrentStyle = -1;  // style whose font is selected; -1 none
    plat::TFontId Font = NoFont;
    plat::TFontId PreviousFont = NoFont;  // what Font replaced in the device context
    T2D* ItemMap = nullptr;               // not owned
    uint8_t GlyphTransparency = 255;      // glyph images stay invisible until the book's value is set
    TPixel GlyphKey = 0x00FFFFFF;

private:
    void SelectAnotherStyle(int32_t style);
    const TStyleFace& FaceOf(int32_t style);
    void ForgetFacesOfAnotherTable();

    // By style index; a face whose font is NoFont is not made yet.
    std::vector<std::unique_ptr<TStyleFace>> Faces;
    // A face kept only because its font is still selected after the style
    // table changed under it.
    std::unique_ptr<TStyleFace> Orphan;
    const TStyleFace* Current = nullptr;
    uint32_t FacesGeneration = 0;

    TTextState TraceStart;
    bool Unselected = false;        // tracing, and no character style selected yet
    mutable bool Dependent = false;  // measured or drawn while Unselected
};

// With a font in `font`, puts back exactly the font the last opening replaced
// (whatever was selected in between), deletes the plain font it created and
// clears `font`. Then, with a size other than 0, selects a new plain font of
// that face and size and keeps in `font` what the next call puts back.
void SelectPlainFont(plat::TDeviceContext dc, plat::TFontId& font, const std::string& face, int32_t size);

// The surface pages are rendered into; owned by the reader window.
extern TSurface* PageSurface;
