/*
 * Measures items and lines, decodes page records and draws damaged pages, using small books made
 * by the writer. The fixture first sets up a page surface and then loads a book, because measuring
 * an item needs the book's styles and images as well as the surface's fonts. The surface is shared
 * through PageSurface and keeps the font used last, so the order of measurements matters in some
 * tests. The damage tests load further books from altered bytes and check that a bad page comes
 * out empty with an error.
 */
#include <gtest/gtest.h>

#include "base/BookError.h"
#include "book/anchorz.h"
#include "book/bookstyle.h"
#include "book/content_fixtures.h"
#include "book/imageclass.h"
#include "graphics/drawing.h"

namespace {

// These are the book's own two styles, which follow the built-in ones numbered 0 to 4.
constexpr uint16_t kText = 5;   // Arial 10
constexpr uint16_t kLarge = 6;  // Arial 14 bold

TBookDescription MetricsBook() {
    TBookDescription book = PagedBook(1, 30, 30, 1);
    // Image 1 is 3 wide and 5 high with ascent 4 and overhang 1, all different, so that two
    // mixed-up fields would show. An item's code is the index into this list.
    book.Images = {{1, 1, 1, 0, {0xFFFFFF}}, {3, 5, 4, 1, std::vector<uint32_t>(15, 0x0000FF)}};
    book.Anchors = {{"twelve", 12}};
    book.Styles = {{"Arial", 0, 10, 0, KindChar, ""}, {"Arial", 1, 14, 0, KindChar, ""}};
    return book;
}

class Content : public testing::Test {
protected:
    void SetUp() override { LoadDescription(book, MetricsBook()); }

    static TViewItem Item(uint16_t code, uint16_t style) {
        TViewItem item;
        item.Code = code;
        item.Style = style;
        return item;
    }
    // A fresh item is measured on each call, so no cached width is used. The call also leaves the
    // surface set to the font of that style, which the anchor test relies on.
    static int32_t WidthOf(uint16_t code, uint16_t style) { return Item(code, style).Width(); }

    // Declared before the book so that it is built first and torn down last.
    TPageSurfaceScope surface{680, 450};
    TBook book;
};

TEST_F(Content, GlyphItemsTakeTheirImageSizeWithoutCaching) {
    TViewItem glyph = Item(1, 2);
    EXPECT_EQ(glyph.Kind(), KindGlyph);
    EXPECT_EQ(glyph.Width(), 3);
    EXPECT_EQ(glyph.Height(), 5);
    EXPECT_EQ(glyph.Ascent(), 4);
    EXPECT_EQ(glyph.Overhang(), 1);
    // The size comes from the image each time, so the cache keeps its initial -1.
    EXPECT_EQ(glyph.CachedWidth, -1);
}

TEST_F(Content, SpecialCharacterCodes) {
    TViewItem space = Item(32, kText);
    ASSERT_GT(space.Width(), 0);
    EXPECT_EQ(space.CachedWidth, space.Width());

    // Code 31 is as wide as a space but is not taken for one when characters are compared.
    TViewItem hidden = Item(31, kText);
    EXPECT_EQ(hidden.Width(), space.Width());
    EXPECT_FALSE(hidden.IsChar(32));

    // Code 150 has no width, and the 0 is not written to the cache.
    TViewItem zeroWidth = Item(150, kText);
    EXPECT_EQ(zeroWidth.Width(), 0);
    EXPECT_EQ(zeroWidth.CachedWidth, -1);
}

TEST_F(Content, AnchorReferencesMeasureInTheFontUsedLast) {
    WidthOf('x', kLarge);
    // The width is that of four zeros, whatever page the anchor names; here it is 12, which has
    // only two digits. Styles without a font of their own leave the surface's font alone, so the
    // same item changes its width with the text measured before it.
    const int32_t large = PageSurface->TextWidth("0000");
    EXPECT_EQ(WidthOf(0, 4), large);
    WidthOf('x', kText);
    const int32_t small = PageSurface->TextWidth("0000");
    EXPECT_EQ(WidthOf(0, 4), small);
    EXPECT_NE(small, large);
    EXPECT_EQ(Item(0, 4).Ascent(), PageSurface->Ascent());
}

TEST_F(Content, MeasureWidthLeavesATrailingSpaceOutOnlyWhenRightAlignedOrCentred) {
    const int32_t text = WidthOf('a', kText) + WidthOf('b', kText);
    const int32_t space = WidthOf(' ', kText);
    const struct {
        uint8_t Alignment;
        int32_t Width;
    } cases[] = {{TLine::AlignLeft, text + space},
                 {TLine::AlignRight, text},
                 {TLine::AlignCentre, text},
                 {TLine::AlignJustified, text + space}};
    for (const auto& c : cases) {
        TLine line(c.Alignment);
        // Adding items sums up all widths, the trailing space included. Only MeasureWidth takes
        // the alignment into account.
        for (char ch : std::string("ab ")) line.AddItem(Item(static_cast<uint8_t>(ch), kText));
        EXPECT_EQ(line.Width, text + space);
        line.MeasureWidth();
        EXPECT_EQ(line.Width, c.Width) << "alignment " << int(c.Alignment);
    }
    TLine empty(TLine::AlignCentre);
    // With no items there is no last one to look at, and the old width must still be replaced by
    // 0.
    empty.Width = 99;
    empty.MeasureWidth();
    EXPECT_EQ(empty.Width, 0);
}

TEST_F(Content, SetCodeAndSetStyleMeasureAgain) {
    TViewItem item = Item('i', kText);
    const int32_t narrow = item.Width();
    // A new code or style drops the cached width, otherwise the item would keep the width of the
    // narrow letter.
    item.SetCode('W');
    EXPECT_EQ(item.CachedWidth, -1);
    EXPECT_EQ(item.Width(), WidthOf('W', kText));
    EXPECT_GT(item.Width(), narrow);
    item.SetStyle(kLarge);
    EXPECT_EQ(item.CachedWidth, -1);
    EXPECT_EQ(item.Width(), WidthOf('W', kLarge));
}

TEST_F(Content, ReleaseContentKeepsUnloadedPagesAndPagesAtOffsetZero) {
    // Offset 0 means that there is no block to load the lines from again, so releasing them would
    // lose them for good.
    TPage atZero;
    atZero.Lines.resize(2);
    atZero.ReleaseContent();
    EXPECT_EQ(atZero.Lines.size(), 2u);
    EXPECT_EQ(atZero.Unloaded, 0);

    TPage unloaded;
    unloaded.Offset = 40;
    // A page already marked as unloaded is left as it is, even if it holds lines.
    unloaded.Unloaded = 1;
    unloaded.Lines.resize(1);
    unloaded.ReleaseContent();
    EXPECT_EQ(unloaded.Lines.size(), 1u);

    // This page came from a block in the book, so its lines can go, and the mark tells that they
    // have to be loaded again.
    TPage* loaded = book.CurrentContent();
    ASSERT_EQ(loaded->Lines.size(), 1u);
    loaded->ReleaseContent();
    EXPECT_TRUE(loaded->Lines.empty());
    EXPECT_EQ(loaded->Unloaded, 1);
}

void WriteLine(TByteWriter& record, int32_t base, uint8_t alignment, const std::vector<TItemDescription>& items) {
    // The six fields get base to base + 5 in record order, so a value read back tells which
    // position it came from.
    for (int32_t i = 0; i < 6; ++i) record.Int32(base + i);
    record.Byte(alignment);
    record.Int32(static_cast<int32_t>(items.size()));
    for (const TItemDescription& item : items) {
        record.UInt16(item.Code);
        record.UInt16(item.Style);
    }
}

TEST_F(Content, DecodesLinesInRecordOrderAt29PlusFourBytesAnItem) {
    TByteWriter record;
    record.Int32(2);
    WriteLine(record, 10, TLine::AlignCentre, {{'a', kText}, {'b', kText}, {1, 2}});
    ASSERT_EQ(record.Data.size(), 4u + 41u);
    WriteLine(record, 20, TLine::AlignRight, {{0, 3}});

    std::vector<uint8_t> container = ContentBlock(record.Data);
    container.insert(container.begin(), 7, 0xEE);  // the block need not start the stream
    TMemFile source;
    source.Data = container;
    TPage page;
    // The offset matches the seven filler bytes put in front, so loading has to seek to the block
    // and cannot rely on the stream's position.
    page.Offset = 7;
    page.Unloaded = 1;
    LoadPageContent(page, source);

    EXPECT_EQ(page.Unloaded, 0);
    ASSERT_EQ(page.Lines.size(), 2u);
    const TLine& first = page.Lines[0];
    EXPECT_EQ(first.Width, 10);
    EXPECT_EQ(first.Height, 11);
    EXPECT_EQ(first.Ascent, 12);
    EXPECT_EQ(first.Descent, 13);
    EXPECT_EQ(first.LeftIndent, 14);
    EXPECT_EQ(first.RightIndent, 15);
    EXPECT_EQ(first.Alignment, TLine::AlignCentre);
    ASSERT_EQ(first.Items.size(), 3u);
    EXPECT_EQ(first.Items[2].Code, 1);
    EXPECT_EQ(first.Items[2].Style, 2);
    EXPECT_EQ(first.Items[0].CachedWidth, -1);
    const TLine& second = page.Lines[1];
    // The second line is right only if the first one took exactly 29 + 3 * 4 = 41 bytes. Its sixth
    // field is 20 + 5 = 25.
    EXPECT_EQ(second.Width, 20);
    EXPECT_EQ(second.RightIndent, 25);
    EXPECT_EQ(second.Alignment, TLine::AlignRight);
    ASSERT_EQ(second.Items.size(), 1u);
    EXPECT_EQ(second.Items[0].Style, 3);
}

// ---- Damaged pages

TPageDescription PictureLine(TItemDescription item) {
    TLineDescription line;
    line.Height = 20;
    line.Ascent = 16;
    line.Descent = 4;
    // The valid picture comes before the item under test, so a page that was drawn up to its bad
    // item would leave pixels behind.
    line.Items = {{1, 1}, item};
    return {{line}};
}

// Puts a page-content block of the given bytes behind the styles block and
// points page 0 at it.
void ReplaceFirstPageBlock(TWrittenBook& book, const std::vector<uint8_t>& block) {
    // The new block goes to the very end, so no other offset in the book moves. The old block
    // stays where it was, and nothing points to it.
    const auto at = static_cast<int32_t>(book.Bytes.size());
    book.Bytes.insert(book.Bytes.end(), block.begin(), block.end());
    // Entry 0 of the index lies behind the four-byte count, and the offset is stored lowest byte
    // first.
    for (int i = 0; i < 4; ++i) book.Bytes[size_t(book.IndexAt + 4 + i)] = static_cast<uint8_t>(at >> (8 * i));
}

std::vector<uint8_t> RecordBytes(const TPageDescription& page) { return EncodePageContent(page); }

TEST_F(Content, DamagedPagesShowEmptyAndTheNextPageStillRenders) {
    const TPageDescription good = PictureLine({1, 1});
    const struct {
        const char* Name;
        // The book has two images, one anchor and seven styles, so 9, 2, 1 and 77 all lie outside;
        // the glyph's 2 and the anchor's 1 are just one past the last.
        TItemDescription Item;  // in page 0's line
        std::function<void(TWrittenBook&)> Damage;
    } cases[] = {
        {"image index", {9, 1}, nullptr},
        {"glyph image index", {2, 2}, nullptr},
        {"anchor index", {1, 4}, nullptr},
        {"style index", {'a', 77}, nullptr},
        {"flag", {1, 1}, [](TWrittenBook& b) { b.Bytes[size_t(b.BlockOffsets[0])] = 1; }},
        {"short record", {1, 1},
         [&](TWrittenBook& b) {
             std::vector<uint8_t> record = RecordBytes(good);
             // Cuts off the style of the last item, while the block around the record stays valid.
             record.erase(record.end() - 2, record.end());
             ReplaceFirstPageBlock(b, ContentBlock(record));
         }},
        {"bytes after the last line", {1, 1},
         [&](TWrittenBook& b) {
             std::vector<uint8_t> record = RecordBytes(good);
             record.push_back(0);
             ReplaceFirstPageBlock(b, ContentBlock(record));
         }},
        {"compressed bytes", {1, 1},
         [&](TWrittenBook& b) {
             // The framing is correct, so only unpacking can fail: 12 is the four bytes of the
             // inner length plus the eight characters.
             TByteWriter block;
             block.Byte(0);
             block.Int32(12);
             block.Int32(8);
             block.Text("notbzip2");
             ReplaceFirstPageBlock(b, block.Data);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBookDescription description = MetricsBook();
        description.Pages = {PictureLine(c.Item), good};
        TWrittenBook written = WriteBookWithLayout(description);
        // Cases with a bad item have no function here; their damage is already in the description.
        if (c.Damage) c.Damage(written);
        TBook damaged;
        LoadFromBytes(damaged, written.Bytes);

        surface.Surface->Clear(0x808080);
        const std::vector<TPixel> blank = surface.Pixels();
        TPage* page = damaged.CurrentContent();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->Lines.empty());
        // The refused page counts as loaded although it is empty.
        EXPECT_EQ(page->Unloaded, 0);
        EXPECT_NE(damaged.PageError.find("page 0: "), std::string::npos) << damaged.PageError;
        DrawPageLines(30, 20, page, 340, 35);
        EXPECT_EQ(surface.Pixels(), blank);

        // The message of page 0 is cleared first, so that the check after turning the page sees
        // only what page 1 reports.
        damaged.PageError.clear();
        damaged.GoToPage(1);
        page = damaged.CurrentContent();
        EXPECT_EQ(damaged.PageError, "");
        ASSERT_EQ(page->Lines.size(), 1u);
        DrawPageLines(30, 20, page, 340, 35);
        // The line starts at y 20 with its baseline 16 below, and the picture rises 4 above that,
        // so its top row is at 20 + 16 - 4 = 32.
        EXPECT_EQ(surface.Surface->GetPixel(30, 20 + 16 - 4), 0x0000FFu);
    }
}

// Whatever a flipped byte turns a page record into, the page is decoded or
// refused and drawn without reading or writing outside memory.
TEST_F(Content, EveryFlippedByteOfAPageRecordIsDecodedOrRefused) {
    TLineDescription line;
    line.Height = 20;
    line.Ascent = 16;
    line.Descent = 4;
    line.Alignment = TLine::AlignJustified;
    // One item of every sort goes in: characters in both fonts, a space, a picture, a glyph and an
    // anchor reference.
    line.Items = {{'a', kText}, {' ', kText}, {1, 1}, {1, 2}, {0, 4}, {'b', kLarge}};
    const TPageDescription page{{line, line}};
    const std::vector<uint8_t> record = EncodePageContent(page);
    for (size_t i = 0; i < record.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<uint8_t> flipped = record;
        // Inverting the low byte of the line count turns 2 into 253, and inverting its high byte
        // makes it negative. No flip makes it 0.
        flipped[i] ^= 0xFF;
        TBookDescription description = MetricsBook();
        description.Pages = {page};
        TWrittenBook written = WriteBookWithLayout(description);
        // The altered record is packed again, so the damage reaches the record decoder instead of
        // being caught while unpacking.
        ReplaceFirstPageBlock(written, ContentBlock(flipped));
        TBook damaged;
        LoadFromBytes(damaged, written.Bytes);
        TPage* shown = damaged.CurrentContent();
        // Exactly one of the two must be empty: either the page has lines and no error, or an
        // error and no lines.
        EXPECT_NE(shown->Lines.empty(), damaged.PageError.empty());
        DrawPageLines(30, 20, shown, 340, 35);
    }
}

}  // namespace
