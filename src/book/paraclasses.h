// Page content: a page is a list of lines, a line a list of items, each item a
// 16-bit code and a style index. Pages are decoded from their content blocks
// only while shown; item widths are measured once on PageSurface and cached,
// and the cache also carries the pixels that justification adds to spaces.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "book/bookstyle.h"

class TFile;
class TImageItem;

// Character codes of KindChar items with a meaning of their own.
constexpr uint16_t CodeSpace = 32;       // the only character justification widens
constexpr uint16_t CodeHiddenSpace = 31;  // measured as a space, never drawn or widened
constexpr uint16_t CodeZeroWidth = 150;   // no width, never drawn

// The built-in style of anchor references: they show the anchor's page number
// and are links.
constexpr uint16_t StyleAnchorReference = 4;

// The character a KindChar item shows: the low byte of its code.
constexpr char CharOf(uint16_t code) { return static_cast<char>(code & 0xFF); }

// Positions and sums of book values are worked out in 64 bits and brought back
// into the 32-bit range, so damaged values cannot overflow.
constexpr int32_t SaturateToInt32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

class TViewItem {
public:
    uint8_t Kind() const { return KindOf(Style); }
    // The image a KindPicture or KindGlyph item shows; none when the code does
    // not index ImageList.
    const TImageItem* ImageItem() const;
    // Cached, except for images and code 150; inline, as lines ask item by item.
    int32_t Width() { return CachedWidth != -1 ? CachedWidth : MeasuredWidth(); }
    int32_t Height() const;
    int32_t Ascent() const;
    int32_t Overhang() const;
    bool IsChar(uint16_t c) const { return Code == c && Kind() == KindChar; }
    void SetCode(uint16_t c);
    void SetStyle(uint16_t s);

    int32_t CachedWidth = -1;
    uint16_t Code = 0;
    uint16_t Style = 0;

private:
    int32_t MeasuredWidth();
};

using TViewItems = std::vector<TViewItem>;

class TLine {
public:
    static constexpr uint8_t AlignLeft = 0;
    static constexpr uint8_t AlignRight = 1;
    static constexpr uint8_t AlignCentre = 2;
    static constexpr uint8_t AlignJustified = 3;

    explicit TLine(uint8_t alignment = AlignJustified) : Alignment(alignment) {}

    int32_t AddItem(const TViewItem& item);  // returns the item's width
    // The natural width; a trailing space does not count on right-aligned and
    // centred lines.
    void MeasureWidth();
    int32_t OuterWidth() const;

    TViewItems Items;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Ascent = 0;
    int32_t Descent = 0;
    uint8_t Alignment;
    int32_t LeftIndent = 0;
    int32_t RightIndent = 0;
};

using TLines = std::vector<TLine>;

class TPage {
public:
    void ReleaseContent();

    TLines Lines;
    int32_t Offset = 0;    // of the page's content block in the source
    uint8_t Unloaded = 0;  // 1 while Lines is not decoded
};

// Decodes the page's content block from the source into its lines. The page
// counts as loaded afterwards even when its content is refused: a damaged
// block, a record that does not match its counts, an item whose style, image
// or anchor does not exist, or a page over its limits (a record larger than
// kMaxPageRecordBytes, items covering more than kMaxPageDrawnPixels) raise
// TBookError and leave the page without lines, so that it shows empty and is
// not decoded again on every paint.
void LoadPageContent(TPage& page, TFile& source);
