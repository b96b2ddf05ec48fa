#include "graphics/drawing.h"

#include <algorithm>
#include <string>

#include "book/anchorz.h"
#include "book/bookstyle.h"
#include "book/imageclass.h"
#include "graphics/class2d.h"
#include "graphics/surfaces.h"

namespace {

constexpr int32_t kBlendedPictureWidth = 20;  // linked pictures narrower than this are drawn like glyphs

void DrawAnchorReference(const TViewItem& item, int32_t dx, int32_t dy) {
    if (item.Code >= AnchorList.size()) return;
    PageSurface->PutText(std::to_string(AnchorList[item.Code].Page), dx, dy);  // in the font selected last
}

// A space is drawn only to carry its underline.
bool DrawsSpace(const TStyle& style) { return (style.Font->Flags & TStyleFont::Underline) != 0; }

// Returns false for the characters that are neither drawn nor registered.
bool DrawCharacter(const TViewItem& item, const TStyle& style, int32_t dx, int32_t dy) {
    if (item.Code == CodeZeroWidth || item.Code == CodeHiddenSpace) return false;
    PageSurface->SelectStyle(item.Style);
    const char c = CharOf(item.Code);
    if (item.Code != CodeSpace) PageSurface->PutText({&c, 1}, dx, dy);
    if (c == ' ' && DrawsSpace(style)) PageSurface->PutText({&c, 1}, dx, dy);
    return true;
}

void DrawPicture(TViewItem& item, uint8_t kind, int32_t dx, int32_t dy, bool linked) {
    const TImageItem* image = item.ImageItem();
    if (!image) return;
    if (kind == KindGlyph || (linked && item.Width() < kBlendedPictureWidth))
        image->Picture().BlendOnto(*PageSurface, dx, dy, PageSurface->GlyphKey, PageSurface->GlyphTransparency);
    else
        image->Picture().DrawOnto(*PageSurface, dx, dy);
}

// The registered area is one cell wider and taller than the item: both corners count.
void Register(TViewItem& item, int32_t dx, int32_t dy) {
    if (!PageSurface->ItemMap) return;
    PageSurface->ItemMap->FillRect(dx, dy, SaturateToInt32(int64_t(dx) + item.Width()),
                                   SaturateToInt32(int64_t(dy) + item.Height()), &item);
}

// Positions this far from the origin are placed item by item, where each is
// brought into range on its own.
constexpr int64_t kRunPositionLimit = int64_t(1) << 30;

// A character drawing one glyph at its own advance: within a run of them the
// text layer's pen lands on each item's place, so the run is drawn with one call.
bool Runs(const TViewItem& item, uint16_t style, const TStyleFace& face) {
    if (item.Style != style || item.Code == 0 || item.Code == CodeSpace || item.Code == CodeHiddenSpace ||
        item.Code == CodeZeroWidth || item.Code > 0xFF)
        return false;
    return item.CachedWidth == face.Advance[item.Code];
}

// How many items from `first` on are drawn as one text: characters of one
// style, each already measured at its advance. An underline or strike-out
// drawn once along the run covers what the characters' own lines cover, in
// the colour of their glyphs. A length of 1 when the item is drawn alone; with
// more, the ascent of the run's face, which the surface would report.
struct TTextRun {
    size_t Length = 1;
    int32_t Ascent = 0;
};

TTextRun TextRunAt(TViewItems& items, size_t first, int64_t start) {
    TViewItem& head = items[first];
    if (!PageSurface || head.CachedWidth < 0 || KindOf(head.Style) != KindChar) return {};
    if (start < -kRunPositionLimit || start > kRunPositionLimit) return {};
    PageSurface->SelectStyle(head.Style);
    const TStyleFace* face = PageSurface->CurrentFace();
    if (!face || !Runs(head, head.Style, *face)) return {};
    size_t end = first + 1;
    for (int64_t x = start + head.CachedWidth; end < items.size() && x <= kRunPositionLimit; ++end) {
        if (!Runs(items[end], head.Style, *face)) break;
        x += items[end].CachedWidth;
    }
    return {end - first, face->Ascent};
}

// Draws and registers the run's items as DrawItem would, one after the other.
void DrawTextRun(TViewItem* items, const TTextRun& run, int32_t x, int32_t baseline) {
    std::string text(run.Length, ' ');
    for (size_t i = 0; i < run.Length; ++i) text[i] = CharOf(items[i].Code);
    const int32_t dy = SaturateToInt32(int64_t(baseline) - run.Ascent);
    PageSurface->PutText(text, x, dy);
    if (StyleOf(items[0].Style).Link.empty()) return;
    for (size_t i = 0; i < run.Length; ++i) {
        Register(items[i], x, dy);
        x += items[i].CachedWidth;
    }
}

// A space that draws nothing (see DrawsSpace) and registers nothing (no link)
// in the style already selected: DrawItem would only select that style again
// and ask for its ascent.
bool IsQuietSpace(const TViewItem& item) {
    if (!PageSurface || item.Code != CodeSpace || item.Style == StyleAnchorReference ||
        item.Style != PageSurface->CurrentStyle)
        return false;
    const TStyle& style = StyleOf(item.Style);
    return style.Kind == KindChar && style.Link.empty() && !DrawsSpace(style);
}

}  // namespace

void DrawPageLines(int32_t x, int32_t y, TPage* page, int32_t width, int32_t bottomMargin, int32_t first) {
    if (!page || !PageSurface) return;
    const int64_t limit = int64_t(PageSurface->Height) - bottomMargin;
    int32_t top = y;
    for (size_t i = static_cast<size_t>(std::max(first, 0)); i < page->Lines.size(); ++i) {
        TLine& line = page->Lines[i];
        if (int64_t(top) + line.Height >= limit) break;
        DrawLine(x, line, top, width);
    }
}

void DrawLine(int32_t x, TLine& line, int32_t& top, int32_t width) {
    int64_t start = int64_t(x) + line.LeftIndent;
    line.MeasureWidth();
    switch (line.Alignment) {
        case TLine::AlignRight:
            start = int64_t(x) + width - line.Width;
            break;
        case TLine::AlignCentre:
            start = int64_t(x) + line.LeftIndent + (int64_t(width) - line.OuterWidth()) / 2;
            break;
        case TLine::AlignJustified:
            SpreadSpaces(line.Items,
                         SaturateToInt32(int64_t(width) - line.Width - line.RightIndent - line.LeftIndent));
            break;
        default:
            break;
    }
    const int64_t baseline = int64_t(top) + line.Ascent;
    TViewItems& items = line.Items;
    for (size_t i = 0; i < items.size();) {
        const TTextRun run = TextRunAt(items, i, start);
        if (run.Length > 1) {
            DrawTextRun(&items[i], run, SaturateToInt32(start), SaturateToInt32(baseline));
            for (size_t end = i + run.Length; i < end; ++i) start += items[i].CachedWidth;
            continue;
        }
        if (IsQuietSpace(items[i])) {
            PageSurface->SelectStyle(items[i].Style);  // what DrawItem's selection leaves behind
            start += items[i].Width();
            ++i;
            continue;
        }
        DrawItem(items[i], SaturateToInt32(start), SaturateToInt32(baseline));
        start += int64_t(items[i].Width()) - items[i].Overhang();
        ++i;
    }
    top = SaturateToInt32(baseline + line.Descent);
}

void DrawItem(TViewItem& item, int32_t x, int32_t baseline) {
    if (!PageSurface) return;
    int32_t dx = x;
    int32_t dy = SaturateToInt32(int64_t(baseline) - item.Ascent());
    const bool anchorReference = item.Style == StyleAnchorReference;
    if (!anchorReference && item.Code == 0) dx = dy = 0;
    if (anchorReference) DrawAnchorReference(item, dx, dy);
    const TStyle& style = StyleOf(item.Style);
    const bool linked = !style.Link.empty();
    switch (style.Kind) {
        case KindChar:
            if (!DrawCharacter(item, style, dx, dy)) return;
            break;
        case KindPicture:
        case KindGlyph:
            DrawPicture(item, style.Kind, dx, dy, linked);
            break;
        default:
            break;
    }
    if (linked || anchorReference) Register(item, dx, dy);
}

void SpreadSpaces(TViewItems& items, int32_t extra) {
    if (extra <= 0 || items.size() < 2) return;
    // Pixel by pixel, pass after pass over the spaces before the last item:
    // each space gets extra / spaces, the first extra % spaces one more.
    const auto examined = items.end() - 1;
    const auto spaces = std::count_if(items.begin(), examined, [](const TViewItem& item) { return item.IsChar(CodeSpace); });
    if (spaces == 0) return;
    const int64_t each = extra / spaces;
    int64_t odd = extra % spaces;
    for (auto item = items.begin(); item != examined; ++item) {
        if (!item->IsChar(CodeSpace)) continue;
        int64_t add = each + (odd > 0 ? 1 : 0);
        if (odd > 0) --odd;
        item->CachedWidth = SaturateToInt32(int64_t(item->Width()) + add);
    }
}
