#include "graphics/surfaces.h"

#include <algorithm>
#include <map>
#include <utility>

#include "book/bookstyle.h"
#include "book/paraclasses.h"

TSurface* PageSurface = nullptr;

TSurface::TSurface(int32_t width, int32_t height) : TXif(width, height, true) {}

TSurface::~TSurface() {
    ReleaseFont();
    for (const auto& face : Faces)
        if (face) plat::DeleteFont(face->Font);
    if (Orphan) plat::DeleteFont(Orphan->Font);
}

void TSurface::SelectAnotherStyle(int32_t style) {
    if (KindOf(style) != KindChar) return;
    Unselected = false;
    if (style == CurrentStyle) return;
    const TStyleFace& face = FaceOf(style);
    ReleaseFont();
    CurrentStyle = style;
    plat::SetTextColour(*DC, face.Colour);
    Font = face.Font;
    PreviousFont = plat::SelectFont(*DC, Font);
    Current = &face;
}

// Forgets the selected style, so that the next selection of the same style
// selects its font again.
void TSurface::ReleaseFont() {
    if (Font == NoFont) return;
    plat::SelectFont(*DC, PreviousFont);
    Font = PreviousFont = NoFont;
    CurrentStyle = -1;
    Current = nullptr;
    if (Orphan) plat::DeleteFont(std::exchange(Orphan, nullptr)->Font);
}

const TStyleFace& TSurface::FaceOf(int32_t style) {
    ForgetFacesOfAnotherTable();
    const auto index = static_cast<size_t>(style);
    if (index >= Faces.size()) Faces.resize(index + 1);
    std::unique_ptr<TStyleFace>& face = Faces[index];
    if (face) return *face;
    face = std::make_unique<TStyleFace>();
    const TStyleFont& font = *StyleOf(style).Font;
    face->Font = plat::CreateFont(FontSpecOf(font));
    face->Colour = static_cast<uint32_t>(font.Colour);
    const plat::TFontMetrics metrics = plat::FontMetrics(face->Font);
    face->Ascent = metrics.Ascent;
    face->Height = metrics.Height;
    for (size_t c = 0; c < face->Advance.size(); ++c) {
        const char ch = static_cast<char>(c);
        face->Advance[c] = plat::TextWidth(face->Font, {&ch, 1});
    }
    return *face;
}

// A new book's styles take over the indices: the faces of the old ones go,
// except the one whose font is still selected, until it is replaced.
void TSurface::ForgetFacesOfAnotherTable() {
    if (FacesGeneration == StyleTableGeneration()) return;
    FacesGeneration = StyleTableGeneration();
    for (std::unique_ptr<TStyleFace>& face : Faces) {
        if (!face) continue;
        if (face.get() == Current) {
            if (Orphan) plat::DeleteFont(Orphan->Font);
            Orphan = std::move(face);
        } else {
            plat::DeleteFont(face->Font);
        }
    }
    Faces.clear();
}

const TStyleFace* TSurface::CurrentFace() const { return Current && plat::SelectedFont(*DC) == Current->Font ? Current : nullptr; }

TTextState TSurface::TextState() const { return {CurrentStyle, Font, PreviousFont, plat::SelectedFont(*DC), plat::TextColour(*DC)}; }

void TSurface::SetTextState(const TTextState& state) {
    CurrentStyle = state.Style;
    Font = state.Font;
    PreviousFont = state.PreviousFont;
    plat::SelectFont(*DC, state.Selected);
    plat::SetTextColour(*DC, state.Colour);
    const auto index = static_cast<size_t>(CurrentStyle);
    Current = CurrentStyle >= 0 && index < Faces.size() && Faces[index] && Faces[index]->Font == Font
                  ? Faces[index].get()
                  : (Orphan && Orphan->Font == Font ? Orphan.get() : nullptr);
}

void TSurface::BeginTrace() {
    TraceStart = TextState();
    Unselected = true;
    Dependent = false;
}

TTextTrace TSurface::EndTrace() {
    TTextTrace trace{TraceStart, TextState(), !Unselected, !Dependent};
    Unselected = Dependent = false;
    return trace;
}

// The first selection of a drawing keeps the font it replaces: the one the
// state started with unless a style's font was selected then.
bool TSurface::ContinueAfter(const TTextTrace& trace) {
    const TTextState now = TextState();
    if (!trace.Independent && trace.Start != now) return false;
    if (!trace.Selected || trace.Start == now) {
        if (trace.Selected) SetTextState(trace.End);
        return true;
    }
    TTextState end = trace.End;
    end.PreviousFont = now.Font != NoFont ? now.PreviousFont : now.Selected;
    SetTextState(end);
    return true;
}

TTextExtent TSurface::MeasureText(std::string_view text) const { return {TextWidth(text), TextHeight(text)}; }

// Items are measured a character at a time: each measure asks only for what it needs.
int32_t TSurface::TextWidth(std::string_view text) const {
    if (Unselected) Dependent = true;
    const TStyleFace* face = CurrentFace();
    if (!face) return plat::TextWidth(plat::SelectedFont(*DC), text);
    int64_t width = 0;
    for (char c : text) width += face->Advance[static_cast<uint8_t>(c)];
    return SaturateToInt32(width);
}

int32_t TSurface::TextHeight(std::string_view) const {
    if (Unselected) Dependent = true;
    const TStyleFace* face = CurrentFace();
    return face ? face->Height : plat::FontMetrics(plat::SelectedFont(*DC)).Height;
}

int32_t TSurface::Ascent() const {
    if (Unselected) Dependent = true;
    const TStyleFace* face = CurrentFace();
    return face ? face->Ascent : plat::FontMetrics(plat::SelectedFont(*DC)).Ascent;
}

void TSurface::PutText(std::string_view text, int32_t x, int32_t y) {
    if (Unselected) Dependent = true;
    if (text.empty()) return;
    const plat::TRect changed = plat::DrawText(*DC, x, y, text);
    NoteChanged(changed.Left, changed.Top, int64_t(changed.Right) - 1, int64_t(changed.Bottom) - 1);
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
