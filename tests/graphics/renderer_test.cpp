/*
 * Draws hand-built lines of text, pictures and links onto an 800 x 450 page surface and checks the
 * result pixel by pixel. Small single-colour images make it possible to work out from a pixel's
 * colour which item was drawn there. Each test builds a line, draws it through the fixture, then
 * reads the surface for what is visible and the item map for which item a point belongs to. The
 * map holds the addresses of the line's own items, so a line has to outlive the lookups made after
 * drawing it. Drawing goes to the global PageSurface, which the last test switches by hand to
 * compare two surfaces.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "book/anchorz.h"
#include "book/bookstyle.h"
#include "book/content_fixtures.h"
#include "graphics/class2d.h"
#include "graphics/drawing.h"

namespace {

// Pixels hold red in the high byte and blue in the low one. The background is mid grey, so it
// differs from each image colour and from the key, and a blend with it shows up in all three
// channels.
constexpr TPixel kBackground = 0x808080;
constexpr TPixel kRed = 0xFF0000;
constexpr TPixel kBlue = 0x0000FF;
constexpr TPixel kGreen = 0x00FF00;
constexpr TPixel kKey = 0xFFFFFF;

// Images.
constexpr uint16_t kCorner = 0;     // 2 x 2 green: whatever shows it lands at (0, 0)
constexpr uint16_t kRedBox = 1;     // 10 x 6 red, ascent 6
constexpr uint16_t kBlueBox = 2;    // 10 x 6 blue, ascent 6, overhang 1
constexpr uint16_t kKeyed19 = 3;    // 19 x 4 blue with a key pixel at (0, 0), ascent 4
constexpr uint16_t kKeyed20 = 4;    // the same, 20 wide
constexpr uint16_t kKeyedGlyph = 5; // 3 x 3, the same pattern
// Styles.
constexpr uint16_t kPicture = 1;
constexpr uint16_t kGlyph = 2;
constexpr uint16_t kAnchorRef = 4;
// From here on the values are positions in the style table: RendererBook adds its seven styles in
// this order and the first lands at index 5. Inserting or reordering a style there means
// renumbering these constants.
constexpr uint16_t kText = 5;
constexpr uint16_t kUnderlined = 6;
constexpr uint16_t kLinkedText = 7;
constexpr uint16_t kLinkedPicture = 8;
constexpr uint16_t kLarge = 9;
constexpr uint16_t kItalic = 10;
constexpr uint16_t kStruck = 11;

TImageDescription Box(int32_t width, int32_t height, int32_t ascent, uint8_t overhang, TPixel colour) {
    return {width, height, ascent, overhang, std::vector<uint32_t>(size_t(width * height), colour)};
}

// The ascent equals the height, so the image stands on the baseline. The top left pixel alone has
// the key colour, which lets a test tell a keyed draw (background shows there) from a plain copy
// (white shows there).
TImageDescription Keyed(int32_t width, int32_t height) {
    TImageDescription image = Box(width, height, height, 0, kBlue);
    image.Pixels[0] = kKey;
    return image;
}

// Images are addressed by their position, so their order has to match the image constants above.
TBookDescription RendererBook() {
    TBookDescription book = PagedBook(1, 30, 30, 1);
    book.Images = {Box(2, 2, 2, 0, kGreen), Box(10, 6, 6, 0, kRed), Box(10, 6, 6, 1, kBlue),
                   Keyed(19, 4),           Keyed(20, 4),           Keyed(3, 3)};
    // The linked styles name this anchor by "#twelve", and an anchor reference to it is expected
    // to be shown as the text "12".
    book.Anchors = {{"twelve", 12}};
    book.Styles = {{"Arial", 0, 10, 0, KindChar, ""},
                   {"Arial", TStyleFont::Underline, 10, 0, KindChar, ""},
                   {"Arial", 0, 10, 0, KindChar, "#twelve"},
                   {"", 0, 0, 0, KindPicture, "#twelve"},
                   {"Arial", TStyleFont::Bold, 18, 0, KindChar, ""},
                   {"Times New Roman", TStyleFont::Italic, 16, 0x203040, KindChar, ""},
                   {"Arial", TStyleFont::StrikeOut, 12, 0x0000C0, KindChar, ""}};
    return book;
}

TViewItem Item(uint16_t code, uint16_t style) {
    TViewItem item;
    item.Code = code;
    item.Style = style;
    return item;
}

// The baseline of a drawn line is its top plus `ascent`, so a picture with the same ascent starts
// exactly at the line's top. Width is left unset here; a test that needs it before drawing calls
// MeasureWidth itself.
TLine Line(uint8_t alignment, int32_t ascent, const std::vector<TViewItem>& items) {
    TLine line(alignment);
    line.Items = items;
    line.Ascent = ascent;
    line.Descent = 4;
    line.Height = ascent + 4;
    return line;
}

std::vector<TViewItem> TextItems(const std::string& text, uint16_t style) {
    std::vector<TViewItem> items;
    // Going through uint8_t keeps a char above 127 from being sign-extended into a large 16-bit
    // item code.
    for (char c : text) items.push_back(Item(uint8_t(c), style));
    return items;
}

// Gives each test a fresh page surface, an item map of the same size attached to it, and the
// loaded book that the styles and images come from. The surface starts out in the grey background,
// so a pixel that still has this colour counts as not drawn.
class Renderer : public testing::Test {
protected:
    void SetUp() override {
        LoadDescription(book, RendererBook());
        map.Create(surface.Surface->Width, surface.Surface->Height);
        surface.Surface->ItemMap = &map;
        surface.Surface->Clear(kBackground);
    }

    TPixel At(int32_t x, int32_t y) const { return surface.Surface->GetPixel(x, y); }
    bool MapIsEmpty() const {
        for (int32_t y = 0; y < map.Height; ++y)
            for (int32_t x = 0; x < map.Width; ++x)
                if (map.ItemAt(x, y)) return false;
        return true;
    }
    // Draws a line with its top edge at `top`.
    void Draw(TLine& line, int32_t x, int32_t top, int32_t width) { DrawLine(x, line, top, width); }

    TPageSurfaceScope surface{800, 450};
    T2D map;
    TBook book;
};

TEST_F(Renderer, StopsAtTheFirstLineThatReachesTheBottomMargin) {
    // With a bottom margin of 35 the limit is 450 - 35 = 415. A 20 high line at 394 ends at 414
    // and is drawn; at 395 it ends at 415 and is not.
    for (int32_t top : {394, 395}) {
        SCOPED_TRACE(top);
        surface.Surface->Clear(kBackground);
        const std::vector<TPixel> blank = surface.Pixels();
        TPage page;
        page.Lines = {Line(TLine::AlignLeft, 6, {Item(kRedBox, kPicture)}),
                      Line(TLine::AlignLeft, 0, {Item(kBlueBox, kPicture)})};
        page.Lines[0].Height = 20;
        // Height 0 means the second line would fit by itself even when the first does not. It
        // staying undrawn shows that the loop stops at the first line that fails, instead of
        // skipping it and going on.
        page.Lines[1].Height = 0;
        DrawPageLines(10, top, &page, 300, 35);
        if (top == 394)
            EXPECT_EQ(At(10, 394), kRed);  // bottom edge 414 is above 450 - 35
        else
            EXPECT_EQ(surface.Pixels(), blank);  // 415 is not, and the line after stays undrawn too
    }
    // The last round drew nothing, so this is still the plain background. A page without lines and
    // a null page both have to leave it as it is. The map is empty as well, since the boxes drawn
    // in the first round carry no link.
    const std::vector<TPixel> blank = surface.Pixels();
    TPage empty;
    DrawPageLines(10, 10, &empty, 300, 35);
    DrawPageLines(10, 10, nullptr, 300, 35);
    EXPECT_EQ(surface.Pixels(), blank);
    EXPECT_TRUE(MapIsEmpty());
}

TEST_F(Renderer, JustificationWidensSpacesOnceAndEarlierSpacesFirst) {
    // The column is 5 pixels wider than the text. Three spaces share that as 5 / 3 = 1 each, with
    // the remainder of 2 going to the first two, giving 2, 2 and 1. In the last case the single
    // real space takes all 5. Its literal is split because \x would otherwise read the following b
    // as another hex digit.
    const struct {
        const char* Name;
        std::string Text;
        std::vector<int32_t> Added;  // per item
    } cases[] = {
        {"three spaces", "a b c d", {0, 2, 0, 2, 0, 1, 0}},
        {"no spaces", "abcd", {0, 0, 0, 0}},
        {"a lone trailing space", "abc ", {0, 0, 0, 0}},
        {"code 31 is never widened", "a\x1f" "b c", {0, 0, 0, 5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TLine line = Line(TLine::AlignJustified, 12, TextItems(c.Text, kText));
        line.MeasureWidth();
        // Taken from the natural width, before any space is widened, and kept for both passes. If
        // the second draw added its share on top of the first, the widths would come out at twice
        // the expected extra.
        const int32_t column = line.Width + 5;
        for (int pass = 0; pass < 2; ++pass) {  // a redraw adds nothing more
            Draw(line, 10, 50, column);
            for (size_t i = 0; i < line.Items.size(); ++i) {
                // A newly made item has no widening, so its width is the natural one to compare
                // with.
                const int32_t natural = Item(line.Items[i].Code, kText).Width();
                EXPECT_EQ(line.Items[i].Width(), natural + c.Added[i]) << "item " << i << " pass " << pass;
            }
        }
    }
}

TEST_F(Renderer, CentredLinesSplitTheDifferenceTruncatingTowardZero) {
    const struct {
        int32_t Slack;
        int32_t Start;
    } cases[] = {{7, 20 + 4 + 3}, {-7, 20 + 4 - 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Slack);
        surface.Surface->Clear(kBackground);
        TLine line = Line(TLine::AlignCentre, 6, {Item(kRedBox, kPicture), Item(kRedBox, kPicture)});
        line.LeftIndent = 4;
        line.MeasureWidth();
        Draw(line, 20, 100, line.OuterWidth() + c.Slack);
        EXPECT_EQ(At(c.Start - 1, 100), kBackground);
        EXPECT_EQ(At(c.Start, 100), kRed);
        EXPECT_EQ(At(c.Start + 19, 100), kRed);
        EXPECT_EQ(At(c.Start + 20, 100), kBackground);
    }
}

TEST_F(Renderer, RightAlignedLinesEndAtTheColumnsRightEdge) {
    const struct {
        const char* Page;
        int32_t X;
        int32_t Width;
    } cases[] = {{"single page", 10, 100}, {"right page of a spread", 430, 340}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Page);
        surface.Surface->Clear(kBackground);
        // The trailing space takes no part in the alignment: in the first case the boxes fill 90
        // to 109, right up to the edge at 110. The left indent of 15 does not move them either.
        // The line is not measured beforehand, so drawing has to do that.
        TLine line = Line(TLine::AlignRight, 6, {Item(kRedBox, kPicture), Item(kRedBox, kPicture), Item(' ', kText)});
        line.LeftIndent = 15;
        Draw(line, c.X, 100, c.Width);
        EXPECT_EQ(At(c.X + c.Width - 20, 100), kRed);
        EXPECT_EQ(At(c.X + c.Width - 21, 100), kBackground);
        EXPECT_EQ(At(c.X + c.Width - 1, 100), kRed);
        EXPECT_EQ(At(c.X + c.Width, 100), kBackground);
    }
}

TEST_F(Renderer, SpacesDrawOnlyTheirUnderlineButAlwaysAdvance) {
    const int32_t space = Item(' ', kText).Width();
    const int32_t baseline = 100 + 20;
    for (uint16_t style : {kLinkedText, kText, kUnderlined}) {
        SCOPED_TRACE(style);
        surface.Surface->Clear(kBackground);
        // The map still points at the items of the previous round's line, which no longer exists.
        // Without this the linked space of the first round would also be found in the unlinked
        // rounds. The bounds are inclusive, hence the - 1.
        map.FillRect(0, 0, map.Width - 1, map.Height - 1, nullptr);
        TLine line = Line(TLine::AlignLeft, 20, {Item(' ', style), Item(kRedBox, kPicture)});
        Draw(line, 50, 100, 300);
        // The box with ascent 6 stands on the baseline at 120, so its top row is 114. Its left
        // edge shows that the space before it took up its width even where nothing was drawn.
        EXPECT_EQ(At(50 + space, baseline - 6), kRed);
        bool cellDrawn = false;
        for (int32_t y = 100; y < baseline + 4; ++y)
            for (int32_t x = 50; x < 50 + space; ++x) cellDrawn |= At(x, y) != kBackground;
        EXPECT_EQ(cellDrawn, style == kUnderlined);
        // Links are registered by the item's own cell, which begins one ascent above the baseline,
        // not at the top of the line. The linked space is found there although it has no visible
        // pixels.
        const int32_t top = baseline - line.Items[0].Ascent();
        EXPECT_EQ(map.ItemAt(50, top), style == kLinkedText ? &line.Items[0] : nullptr);
    }
}

TEST_F(Renderer, Codes150And31AreNeitherDrawnNorRegistered) {
    const int32_t space = Item(' ', kText).Width();
    // Code 150 takes no width, so the red box starts right at 50. Code 31 advances by the width of
    // a space, so the blue box starts at 60 + space. Both have a linked style here, yet neither
    // gets into the map.
    TLine line = Line(TLine::AlignLeft, 6,
                      {Item(150, kLinkedText), Item(kRedBox, kPicture), Item(31, kLinkedText), Item(kBlueBox, kPicture)});
    Draw(line, 50, 100, 300);
    EXPECT_EQ(At(49, 100), kBackground);
    EXPECT_EQ(At(50, 100), kRed);
    EXPECT_EQ(At(60 + space - 1, 100), kBackground);
    EXPECT_EQ(At(60 + space, 100), kBlue);
    EXPECT_TRUE(MapIsEmpty());
}

TEST_F(Renderer, LinkedPicturesNarrowerThan20AreBlendedLikeGlyphs) {
    surface.Surface->GlyphTransparency = 128;
    // The transparency is the background's share out of 255. At 128 the grey 0x80 contributes
    // about 64 (0x40) to each channel, and blue adds 255 * 127 / 255 = 127 to its own, giving 191
    // (0xBF).
    const TPixel blended = 0x40 << 16 | 0x40 << 8 | 0xBF;  // half the grey background, half blue
    // Both conditions are needed for blending: a link and a width below 20. Otherwise the picture
    // is copied as it is, and its key pixel appears as white instead of letting the background
    // through.
    const struct {
        const char* Name;
        uint16_t Image;
        uint16_t Style;
        TPixel KeyPixel;
        TPixel Body;
    } cases[] = {{"linked 19", kKeyed19, kLinkedPicture, kBackground, blended},
                 {"linked 20", kKeyed20, kLinkedPicture, kKey, kBlue},
                 {"unlinked 19", kKeyed19, kPicture, kKey, kBlue}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        surface.Surface->Clear(kBackground);
        TLine line = Line(TLine::AlignLeft, 4, {Item(c.Image, c.Style)});
        Draw(line, 50, 100, 300);
        EXPECT_EQ(At(50, 100), c.KeyPixel);
        EXPECT_EQ(At(51, 100), c.Body);
    }
}

TEST_F(Renderer, GlyphsTakeTheSurfacesTransparencyAndKey) {
    const std::vector<TPixel> blank = surface.Pixels();
    TLine line = Line(TLine::AlignLeft, 3, {Item(kKeyedGlyph, kGlyph)});
    Draw(line, 50, 100, 300);  // a new surface draws glyphs with transparency 255
    EXPECT_EQ(surface.Pixels(), blank);
    // At 0 the glyph is fully opaque, but the key pixel at its top left still leaves the
    // background in place.
    surface.Surface->GlyphTransparency = 0;
    Draw(line, 50, 100, 300);
    EXPECT_EQ(At(50, 100), kBackground);
    EXPECT_EQ(At(51, 100), kBlue);
    EXPECT_EQ(At(52, 102), kBlue);
}

TEST_F(Renderer, CodeZeroLandsAtTheTopLeftCorner) {
    // The picture with code 0 ignores the position it is given: it appears at (0, 0) and nothing
    // is drawn at (50, 100).
    TLine line = Line(TLine::AlignLeft, 2, {Item(kCorner, kPicture)});
    Draw(line, 50, 100, 300);
    EXPECT_EQ(At(0, 0), kGreen);
    EXPECT_EQ(At(1, 1), kGreen);
    EXPECT_EQ(At(50, 100), kBackground);
}

TEST_F(Renderer, OverhangDrawsTheNextItemBackOverThePicture) {
    // The blue box is 10 wide with an overhang of 1, so the pen moves on by 9. Blue covers 50 to
    // 59, then red is drawn over 59 to 68 and takes the shared column.
    TLine line = Line(TLine::AlignLeft, 6, {Item(kBlueBox, kPicture), Item(kRedBox, kPicture)});
    Draw(line, 50, 100, 300);
    EXPECT_EQ(At(58, 100), kBlue);
    EXPECT_EQ(At(59, 100), kRed);
    EXPECT_EQ(At(68, 100), kRed);
    EXPECT_EQ(At(69, 100), kBackground);
}

TEST_F(Renderer, AnchorReferencesShowThePageNumberInTheLastCharacterFont) {
    // The reference has no font of its own and takes that of the character before it, here the
    // large bold one.
    TLine line = Line(TLine::AlignLeft, 30, {Item('A', kLarge), Item(0, kAnchorRef)});
    Draw(line, 50, 100, 300);

    // Builds the same picture by hand with plain text calls. PutText takes the top of the text, so
    // the ascent of the selected style is subtracted from the baseline at 100 + 30 = 130.
    auto expected = [](uint16_t numberStyle) {
        TSurface reference(800, 450);
        reference.Clear(kBackground);
        reference.SelectStyle(kLarge);
        // Has to be measured while the large style is selected, since the number begins where the
        // "A" in that font ends, whatever style the number has.
        const int32_t numberX = 50 + reference.TextWidth("A");
        reference.PutText("A", 50, 130 - reference.Ascent());
        reference.SelectStyle(numberStyle);
        reference.PutText("12", numberX, 130 - reference.Ascent());
        std::vector<TPixel> pixels;
        for (int32_t y = 0; y < reference.Height; ++y)
            pixels.insert(pixels.end(), reference.Row(y), reference.Row(y) + reference.Width);
        return pixels;
    };
    EXPECT_EQ(surface.Pixels(), expected(kLarge));
    // Shows that the comparison above can tell the fonts apart: the number in the smaller text
    // font gives different pixels.
    EXPECT_NE(surface.Pixels(), expected(kText));

    TViewItem& reference = line.Items[1];
    const int32_t x = 50 + line.Items[0].Width();
    const int32_t y = 130 - reference.Ascent();
    EXPECT_EQ(map.ItemAt(x, y), &reference);
    // The registered area includes the column at x + Width and the row at y + Height, one cell
    // more than the item covers.
    EXPECT_EQ(map.ItemAt(x + reference.Width(), y + reference.Height()), &reference);
    EXPECT_EQ(map.ItemAt(x - 1, y), nullptr);
    EXPECT_EQ(map.ItemAt(x + reference.Width() + 1, y), nullptr);
}

TEST_F(Renderer, LinksOwnOneCellMoreEachWayAndLaterItemsWin) {
    // Each picture is 20 x 4, so the first covers columns 50 to 69 and rows 100 to 103 but owns up
    // to column 70 and row 104. The second starts at 70 and is registered later, so it takes over
    // that column and owns 70 to 90.
    TLine line = Line(TLine::AlignLeft, 4, {Item(kKeyed20, kLinkedPicture), Item(kKeyed20, kLinkedPicture)});
    Draw(line, 50, 100, 300);
    const TViewItem* first = &line.Items[0];
    const TViewItem* second = &line.Items[1];
    EXPECT_EQ(map.ItemAt(49, 100), nullptr);
    EXPECT_EQ(map.ItemAt(50, 100), first);
    EXPECT_EQ(map.ItemAt(69, 104), first);
    EXPECT_EQ(map.ItemAt(70, 100), second);  // the shared column
    EXPECT_EQ(map.ItemAt(90, 104), second);
    EXPECT_EQ(map.ItemAt(91, 100), nullptr);
    EXPECT_EQ(map.ItemAt(50, 105), nullptr);
    EXPECT_EQ(map.ItemAt(50, 99), nullptr);
}

// Characters of one style follow each other at their advances and are drawn
// as one text: the pixels and the item map must be those of drawing every item
// on its own, as the rules place them.
TEST_F(Renderer, TextRunsDrawLikeTheirItemsOneByOne) {
    auto text = [](const std::string& chars, uint16_t style) { return TextItems(chars, style); };
    auto join = [](std::vector<std::vector<TViewItem>> parts) {
        std::vector<TViewItem> items;
        for (auto& part : parts) items.insert(items.end(), part.begin(), part.end());
        return items;
    };
    // The cases vary what can end a run or upset its positions: alignment, widened spaces, style
    // changes, pictures, references and special codes. 0x141 does not fit in one byte, so a run of
    // chars could not hold it unchanged.
    const struct {
        const char* Name;
        uint8_t Alignment;
        std::vector<TViewItem> Items;
    } cases[] = {
        {"one style", TLine::AlignLeft, text("Leafkit draws", kText)},
        {"justified, spaces widened", TLine::AlignJustified, text("a run, then another run of text", kText)},
        {"italic glyphs reach over their neighbours", TLine::AlignLeft,
         join({text("fjord", kItalic), text("Wall", kText), text("jiffy", kItalic)})},
        {"underline and strike-out", TLine::AlignCentre,
         join({text("jjy jiffy", kUnderlined), text("fjjord", kStruck), text("plain", kText)})},
        {"links", TLine::AlignRight, join({text("see", kText), text("page twelve", kLinkedText), text("!", kText)})},
        {"among pictures and references", TLine::AlignLeft,
         join({text("ab", kText), {Item(kRedBox, kPicture)}, text("cd", kText), {Item(0, kAnchorRef)},
               text("ef", kLarge), {Item(kBlueBox, kPicture)}, text("gh", kLarge)})},
        {"codes of their own", TLine::AlignLeft,
         join({text("a", kText), {Item(0, kText), Item(150, kText), Item(31, kText), Item(0x141, kText)},
               text("bc", kText)})},
    };
    // DrawLine and DrawItem take no surface argument, so PageSurface decides where they draw. This
    // pointer is kept to switch back to the fixture's surface in each round and at the end.
    TSurface* lineSurface = surface.Surface.get();
    TPageSurfaceScope reference(800, 450);
    T2D referenceMap(800, 450);
    reference.Surface->ItemMap = &referenceMap;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        PageSurface = lineSurface;
        lineSurface->Clear(kBackground);
        map.FillRect(0, 0, map.Width - 1, map.Height - 1, nullptr);
        TLine line = Line(c.Alignment, 24, c.Items);
        line.LeftIndent = 7;
        Draw(line, 40, 100, 500);

        PageSurface = reference.Surface.get();
        reference.Surface->Clear(kBackground);
        referenceMap.FillRect(0, 0, referenceMap.Width - 1, referenceMap.Height - 1, nullptr);
        // A separate copy of the items, because drawing a justified line changes the widths of its
        // spaces and the two sides must not affect each other.
        TLine alone = Line(c.Alignment, 24, c.Items);
        alone.LeftIndent = 7;
        alone.MeasureWidth();
        // Works out the start from the alignment rules instead of asking DrawLine. Left-aligned
        // text begins at 40 + 7 = 47. A right-aligned line ends at 540 and disregards the indent,
        // while a justified one has the indent taken off the space it can spread.
        int64_t start = 40 + alone.LeftIndent;
        if (c.Alignment == TLine::AlignRight) start = 40 + 500 - alone.Width;
        if (c.Alignment == TLine::AlignCentre) start = 40 + alone.LeftIndent + (500 - alone.OuterWidth()) / 2;
        if (c.Alignment == TLine::AlignJustified) SpreadSpaces(alone.Items, 500 - alone.Width - alone.LeftIndent);
        for (TViewItem& item : alone.Items) {
            DrawItem(item, int32_t(start), 100 + 24);
            // The overhang is taken off the advance, so the item after a picture starts over its
            // last columns, as in a drawn line.
            start += item.Width() - item.Overhang();
        }
        EXPECT_EQ(surface.Pixels(), reference.Pixels());
        for (int32_t y = 0; y < map.Height; ++y)
            for (int32_t x = 0; x < map.Width; ++x) {
                const TViewItem* drawn = map.ItemAt(x, y);
                const TViewItem* expected = referenceMap.ItemAt(x, y);
                // The maps point into two different vectors, so the items are compared by index,
                // with -1 for no item. The assertion ends the test at the first difference, where
                // a mere expectation could report up to 360000 of them.
                ASSERT_EQ(drawn ? drawn - line.Items.data() : -1, expected ? expected - alone.Items.data() : -1)
                    << x << "," << y;
            }
    }
    PageSurface = lineSurface;
}

}  // namespace
