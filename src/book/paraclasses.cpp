#include "book/paraclasses.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/BZip2.h"
#include "base/BookLimits.h"
#include "base/MyClasses.h"
#include "base/Records.h"
#include "book/anchorz.h"
#include "book/bookstyle.h"
#include "book/imageclass.h"
#include "book/loading.h"
#include "graphics/surfaces.h"

namespace {

bool ShowsImage(uint8_t kind) { return kind == KindPicture || kind == KindGlyph; }

bool IsMeasuredAsText(uint8_t kind, uint16_t style) { return kind == KindChar || style == StyleAnchorReference; }

}  // namespace

// ---- TViewItem

const TImageItem* TViewItem::ImageItem() const { return Code < ImageList.size() ? ImageList[Code].get() : nullptr; }

int32_t TViewItem::MeasuredWidth() {
    uint8_t kind = Kind();
    if (ShowsImage(kind)) {
        const TImageItem* image = ImageItem();
        return image ? image->Width() : 0;
    }
    if (kind == KindChar && Code == CodeZeroWidth) return 0;
    if (!PageSurface) return 0;  // nothing to measure on yet; measured once there is
    int32_t width = 0;
    if (kind == KindChar) {
        PageSurface->SelectStyle(Style);
        const char c = CharOf(Code == CodeHiddenSpace ? CodeSpace : Code);
        width = PageSurface->TextWidth({&c, 1});
    } else if (Style == StyleAnchorReference) {
        width = PageSurface->TextWidth("0000");  // in the font selected last
    }
    CachedWidth = width;
    return width;
}

int32_t TViewItem::Height() const {
    uint8_t kind = Kind();
    if (ShowsImage(kind)) {
        const TImageItem* image = ImageItem();
        return image ? image->Height() : 0;
    }
    if (!IsMeasuredAsText(kind, Style) || !PageSurface) return 0;
    PageSurface->SelectStyle(Style);
    const char c = CharOf(Code);
    return PageSurface->TextHeight({&c, 1});
}

int32_t TViewItem::Ascent() const {
    uint8_t kind = Kind();
    if (ShowsImage(kind)) {
        const TImageItem* image = ImageItem();
        return image ? image->Ascent : 0;
    }
    if (!IsMeasuredAsText(kind, Style) || !PageSurface) return 0;
    PageSurface->SelectStyle(Style);
    return PageSurface->Ascent();
}

int32_t TViewItem::Overhang() const {
    if (!ShowsImage(Kind())) return 0;
    const TImageItem* image = ImageItem();
    return image ? image->Overhang : 0;
}

void TViewItem::SetCode(uint16_t c) {
    Code = c;
    CachedWidth = -1;
}

void TViewItem::SetStyle(uint16_t s) {
    Style = s;
    CachedWidth = -1;
}

// ---- TLine

int32_t TLine::AddItem(const TViewItem& item) {
    Items.push_back(item);
    int32_t width = Items.back().Width();
    Width = SaturateToInt32(int64_t(Width) + width);
    return width;
}

namespace {

// Measures a line's characters as TViewItem::Width would, taking the advances
// of the style measured last from its face: measuring selects no other font in
// between, so selecting the style again and asking for the width would only
// find the same face.
class TLineMeasure {
public:
    int32_t Of(TViewItem& item) {
        if (item.CachedWidth != -1) return item.CachedWidth;
        if (Face && item.Style == FaceStyle && item.Code != CodeZeroWidth) {
            item.CachedWidth = Face->Advance[static_cast<uint8_t>(CharOf(item.Code == CodeHiddenSpace ? CodeSpace : item.Code))];
            return item.CachedWidth;
        }
        const int32_t width = item.Width();
        if (PageSurface && item.Kind() == KindChar && PageSurface->CurrentStyle == item.Style) {
            Face = PageSurface->CurrentFace();
            FaceStyle = item.Style;
        }
        return width;
    }

private:
    const TStyleFace* Face = nullptr;
    int32_t FaceStyle = -1;
};

}  // namespace

void TLine::MeasureWidth() {
    int64_t sum = 0;
    TLineMeasure measure;
    for (TViewItem& item : Items) sum += measure.Of(item);
    if ((Alignment == AlignRight || Alignment == AlignCentre) && !Items.empty() && Items.back().IsChar(CodeSpace))
        sum -= Items.back().Width();
    Width = SaturateToInt32(sum);
}

int32_t TLine::OuterWidth() const { return SaturateToInt32(int64_t(Width) + LeftIndent + RightIndent); }

// ---- TPage

void TPage::ReleaseContent() {
    if (Offset == 0 || Unloaded == 1) return;
    Unloaded = 1;
    Lines.clear();
}

// ---- Decoding

namespace {

constexpr int32_t kLineHeaderBytes = 29;
constexpr int32_t kItemBytes = 4;
constexpr int64_t kLongestPageNumber = 11;  // digits and sign of an int32
constexpr int64_t kTextPixelsWithoutSize = 16;  // a style of size 0 is drawn in a default size

// Refuses items that name a style, an image or an anchor the book does not have.
void CheckItem(TRecordReader& reader, int64_t at, const TViewItem& item) {
    if (item.Style >= StyleTable.size())
        reader.FailAt(at, "item style " + std::to_string(item.Style) + " outside the " +
                              std::to_string(StyleTable.size()) + " styles");
    if (ShowsImage(item.Kind()) && !item.ImageItem())
        reader.FailAt(at, "item image " + std::to_string(item.Code) + " outside the " +
                              std::to_string(ImageList.size()) + " images");
    if (item.Style == StyleAnchorReference && item.Code >= AnchorList.size())
        reader.FailAt(at, "item anchor " + std::to_string(item.Code) + " outside the " +
                              std::to_string(AnchorList.size()) + " anchors");
}

int64_t TextPixels(const TStyleFont& font) {
    return std::max<int64_t>(std::llabs(int64_t(FontHeight(font.Size))), kTextPixelsWithoutSize);
}

// What drawing a page costs, counted item by item at each item's full size
// before anything is drawn: a picture its pixels, a character the square of
// its font's height, a page reference its digits in the largest font (it is
// drawn in whichever font was used last).
class TDrawingCost {
public:
    TDrawingCost() {
        for (const auto& style : StyleTable)
            if (style->Kind == KindChar) LargestText = std::max(LargestText, TextPixels(*style->Font));
    }

    void Add(TRecordReader& reader, int64_t at, const TViewItem& item) {
        Pixels += Of(item);
        if (Pixels > kMaxPageDrawnPixels)
            reader.FailAt(at, "the items cover more than the limit of " + std::to_string(kMaxPageDrawnPixels) +
                                  " pixels for one page");
    }

private:
    int64_t Of(const TViewItem& item) const {
        const uint8_t kind = item.Kind();
        if (ShowsImage(kind)) {
            const TImageItem& image = *item.ImageItem();
            return int64_t(image.Width()) * image.Height();
        }
        if (kind == KindChar) {
            const int64_t side = TextPixels(*StyleOf(item.Style).Font);
            return side * side;
        }
        if (item.Style == StyleAnchorReference) return kLongestPageNumber * LargestText * LargestText;
        return 0;
    }

    int64_t LargestText = kTextPixelsWithoutSize;
    int64_t Pixels = 0;
};

uint16_t UInt16At(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

// The items are taken straight from the record's bytes: their count guarantees
// the bytes are there.
void ReadItems(TRecordReader& reader, const uint8_t* record, TViewItems& items, TDrawingCost& cost) {
    const int32_t count = reader.Count("item count", kItemBytes);
    const int64_t start = reader.Position();
    items.resize(static_cast<size_t>(count));
    const uint8_t* field = record + start;
    for (size_t i = 0; i < items.size(); ++i, field += kItemBytes) {
        const int64_t at = start + int64_t(i) * kItemBytes;
        items[i].Code = UInt16At(field);
        items[i].Style = UInt16At(field + 2);
        CheckItem(reader, at, items[i]);
        cost.Add(reader, at, items[i]);
    }
    reader.Seek(start + int64_t(count) * kItemBytes, "items");
}

TLine ReadLine(TRecordReader& reader, const uint8_t* record, TDrawingCost& cost) {
    TLine line(TLine::AlignJustified);
    line.Width = reader.Int32("line width");
    line.Height = reader.Int32("line height");
    line.Ascent = reader.Int32("line ascent");
    line.Descent = reader.Int32("line descent");
    line.LeftIndent = reader.Int32("line left indent");
    line.RightIndent = reader.Int32("line right indent");
    line.Alignment = reader.Byte("line alignment");
    ReadItems(reader, record, line.Items, cost);
    return line;
}

TLines DecodePageRecord(const TDecompressed& record) {
    TPtrFile view(record.Data.get(), record.Length);
    TRecordReader reader(view, "page content");
    int32_t count = reader.Count("line count", kLineHeaderBytes);
    TLines lines;
    lines.reserve(static_cast<size_t>(count));
    TDrawingCost cost;
    for (int32_t i = 0; i < count; ++i) lines.push_back(ReadLine(reader, record.Data.get(), cost));
    if (reader.Remaining() > 0)
        reader.Fail(std::to_string(reader.Remaining()) + " bytes after the last line");
    return lines;
}

// The book's pictures are decompressed when a page first shows them, so a
// damaged one refuses that page the way damaged content does.
void DecodePictures(const TLines& lines) {
    for (const TLine& line : lines)
        for (const TViewItem& item : line.Items)
            if (ShowsImage(item.Kind())) item.ImageItem()->Picture();
}

}  // namespace

void LoadPageContent(TPage& page, TFile& source) {
    page.Unloaded = 0;
    page.Lines.clear();
    TRecordReader(source, "page content block").Seek(page.Offset, "page offset");
    const TDecompressed record = ReadPageRecord(source);
    TLines lines = DecodePageRecord(record);
    DecodePictures(lines);
    page.Lines = std::move(lines);
}
