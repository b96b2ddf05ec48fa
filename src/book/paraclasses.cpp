#include "book/paraclasses.h"

#include <string>
#include <vector>

#include "base/BZip2.h"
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

uint8_t TViewItem::Kind() const { return KindOf(Style); }

const TImageItem* TViewItem::ImageItem() const { return Code < ImageList.size() ? ImageList[Code].get() : nullptr; }

int32_t TViewItem::Width() {
    if (CachedWidth != -1) return CachedWidth;
    uint8_t kind = Kind();
    if (ShowsImage(kind)) {
        const TImageItem* image = ImageItem();
        return image ? image->Image->Width : 0;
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
        return image ? image->Image->Height : 0;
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

bool TViewItem::IsChar(uint16_t c) const { return Code == c && Kind() == KindChar; }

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

void TLine::MeasureWidth() {
    int64_t sum = 0;
    for (TViewItem& item : Items) sum += item.Width();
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

uint16_t UInt16At(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

// The item array is read as one checked block (its count guarantees the bytes
// are there) and taken apart in memory; `bytes` is reused from line to line.
void ReadItems(TRecordReader& reader, TViewItems& items, std::vector<uint8_t>& bytes) {
    int32_t count = reader.Count("item count", kItemBytes);
    const int64_t start = reader.Position();
    bytes.resize(static_cast<size_t>(count) * kItemBytes);
    reader.Bytes(bytes.data(), count * kItemBytes, "items");
    items.resize(static_cast<size_t>(count));
    const uint8_t* field = bytes.data();
    for (size_t i = 0; i < items.size(); ++i, field += kItemBytes) {
        items[i].Code = UInt16At(field);
        items[i].Style = UInt16At(field + 2);
        CheckItem(reader, start + int64_t(i) * kItemBytes, items[i]);
    }
}

TLine ReadLine(TRecordReader& reader, std::vector<uint8_t>& itemBytes) {
    TLine line(TLine::AlignJustified);
    line.Width = reader.Int32("line width");
    line.Height = reader.Int32("line height");
    line.Ascent = reader.Int32("line ascent");
    line.Descent = reader.Int32("line descent");
    line.LeftIndent = reader.Int32("line left indent");
    line.RightIndent = reader.Int32("line right indent");
    line.Alignment = reader.Byte("line alignment");
    ReadItems(reader, line.Items, itemBytes);
    return line;
}

TLines DecodePageRecord(TMemFile& content) {
    TRecordReader reader(content, "page content");
    int32_t count = reader.Count("line count", kLineHeaderBytes);
    TLines lines;
    lines.reserve(static_cast<size_t>(count));
    std::vector<uint8_t> itemBytes;
    for (int32_t i = 0; i < count; ++i) lines.push_back(ReadLine(reader, itemBytes));
    if (reader.Remaining() > 0)
        reader.Fail(std::to_string(reader.Remaining()) + " bytes after the last line");
    return lines;
}

}  // namespace

void LoadPageContent(TPage& page, TFile& source) {
    page.Unloaded = 0;
    page.Lines.clear();
    TMemFile raw;
    TMemFile content;
    TRecordReader(source, "page content block").Seek(page.Offset, "page offset");
    ReadContentBlock(source, raw);
    raw.Seek(0);
    ReadBlock(raw, content, "page content block");
    page.Lines = DecodePageRecord(content);
}
