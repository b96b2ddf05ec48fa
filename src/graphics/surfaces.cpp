#include "graphics/surfaces.h"

#include <algorithm>
#include <map>

#include "book/bookstyle.h"

TSurface* PageSurface = nullptr;

TSurface::TSurface(int32_t width, int32_t height) : TXif(width, height, true) {}

TSurface::~TSurface() { ReleaseFont(); }

void TSurface::SelectStyle(int32_t style) {
    if (KindOf(style) != KindChar || style == CurrentStyle) return;
    ReleaseFont();
    CurrentStyle = style;
    const TStyleFont& font = *StyleOf(style).Font;
    plat::SetTextColour(*DC, static_cast<uint32_t>(font.Colour));
    Font = plat::CreateFont(FontSpecOf(font));
    PreviousFont = plat::SelectFont(*DC, Font);
}

// Forgets the released font and style, so releasing twice deletes nothing twice
// and the next selection of the same style creates its font again.
void TSurface::ReleaseFont() {
    if (Font == NoFont) return;
    plat::SelectFont(*DC, PreviousFont);
    plat::DeleteFont(Font);
    Font = PreviousFont = NoFont;
    CurrentStyle = -1;
}

TTextExtent TSurface::MeasureText(std::string_view text) const {
    const plat::TFontId selected = plat::SelectedFont(*DC);
    return {plat::TextWidth(selected, text), plat::FontMetrics(selected).Height};
}

// Items are measured a character at a time: each measure asks only for what it needs.
int32_t TSurface::TextWidth(std::string_view text) const { return plat::TextWidth(plat::SelectedFont(*DC), text); }

int32_t TSurface::TextHeight(std::string_view) const { return plat::FontMetrics(plat::SelectedFont(*DC)).Height; }

int32_t TSurface::Ascent() const { return plat::FontMetrics(plat::SelectedFont(*DC)).Ascent; }

void TSurface::PutText(std::string_view text, int32_t x, int32_t y) {
    if (!text.empty()) plat::DrawText(*DC, x, y, text);
}

void TSurface::PutTextLines(std::string_view text, int32_t x, int32_t y) {
    std::string rest(text);
    rest.erase(std::remove(rest.begin(), rest.end(), '\n'), rest.end());
    rest += '\r';
    std::string_view lines(rest);
    while (!lines.empty()) {
        size_t end = lines.find('\r');
        std::string_view line = lines.substr(0, end);
        lines.remove_prefix(end + 1);
        if (line.empty()) line = " ";
        PutText(line, x, y);
        y += TextHeight(line);
    }
}

namespace {

// What an opening of SelectPlainFont did, kept until its closing: the font it
// created and the one it replaced. The font variable alone cannot say both,
// and the context may have had other fonts selected in between.
struct TPlainFontOpening {
    plat::TFontId Created = NoFont;
    plat::TFontId Replaced = NoFont;
};

std::map<const plat::TFontId*, TPlainFontOpening>& PlainFontOpenings() {
    static std::map<const plat::TFontId*, TPlainFontOpening> openings;
    return openings;
}

// Puts back what the opening replaced and deletes what it created; a
// variable filled elsewhere is put back and the font it takes out deleted.
void ClosePlainFont(plat::TDeviceContext dc, plat::TFontId& font) {
    auto opening = PlainFontOpenings().find(&font);
    if (opening == PlainFontOpenings().end()) {
        plat::DeleteFont(plat::SelectFont(dc, font));
    } else {
        plat::SelectFont(dc, opening->second.Replaced);
        plat::DeleteFont(opening->second.Created);
        PlainFontOpenings().erase(opening);
    }
    font = NoFont;
}

}  // namespace

// A context without a font of its own holds NoFont, the stock font, yet a
// variable of NoFont means "nothing to put back". So when the stock font is
// replaced the variable holds the plain font itself; the closing step puts
// back what the opening recorded either way. After a closing the variable is
// cleared: a second call with size 0 does nothing.
void SelectPlainFont(plat::TDeviceContext dc, plat::TFontId& font, const std::string& face, int32_t size) {
    if (font != NoFont) ClosePlainFont(dc, font);
    if (size == 0) return;
    plat::TFontSpec spec;
    spec.Face = face;
    spec.Height = FontHeight(size);
    const plat::TFontId plain = plat::CreateFont(spec);
    const plat::TFontId replaced = plat::SelectFont(dc, plain);
    PlainFontOpenings()[&font] = TPlainFontOpening{plain, replaced};
    font = replaced != NoFont ? replaced : plain;
}
