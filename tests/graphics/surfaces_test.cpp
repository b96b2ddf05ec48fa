/*
 * Checks how a drawing surface handles fonts, text and its device context on the headless platform
 * backend. Selecting a character style makes a font, puts it into the context and keeps it for
 * later selections; releasing puts the context's earlier font back. Text tests compare pixels with
 * text placed by hand or with the bounds of the text cell. The last group covers SelectPlainFont,
 * which works on a bare context and relies on a variable of the caller to remember the replaced
 * font between its opening and closing calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/bookstyle.h"
#include "graphics/surfaces.h"
#include "platform/headless/headless.h"

namespace {

constexpr TPixel White = 0x00FFFFFF;
constexpr int32_t Red = 0x0000FF;   // Windows colour values: red in the low byte
constexpr int32_t Blue = 0xFF0000;

std::vector<TPixel> PixelsOf(const TSurface& surface) {
    std::vector<TPixel> pixels;
    for (int32_t y = 0; y < surface.Height; ++y)
        for (int32_t x = 0; x < surface.Width; ++x) pixels.push_back(surface.GetPixel(x, y));
    return pixels;
}

// Rows that hold a pixel other than the background.
std::vector<int32_t> InkRows(const TSurface& surface, TPixel background) {
    // Leaving a row at its first differing pixel lists it once, so the result is in ascending
    // order: front() is the topmost row with ink and back() the lowest.
    std::vector<int32_t> rows;
    for (int32_t y = 0; y < surface.Height; ++y)
        for (int32_t x = 0; x < surface.Width; ++x)
            if (surface.GetPixel(x, y) != background) {
                rows.push_back(y);
                break;
            }
    return rows;
}

// Returns the index in the style table, which is what SelectStyle takes. The index depends on what
// the table already holds, so the same order of calls after ResetStyles gives the same indices.
int32_t AddCharStyle(const std::string& face, int32_t size, uint8_t flags, int32_t colour) {
    TStyle style(KindChar);
    style.Font->SetName(face);
    style.Font->Size = size;
    style.Font->Flags = flags;
    style.Font->Colour = colour;
    return TStyle::AddToTable(style);
}

// Puts the backend and the style table into a known state before each test, then adds two
// character styles that differ in size, weight and colour, and a glyph style that is not a
// character style.
class SurfaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The static local starts the backend once per process, even if the suite is set up again
        // in a repeated run.
        static const bool started = plat::Start(plat::TBackendKind::Headless);
        ASSERT_TRUE(started);
    }
    void SetUp() override {
        plat::headless::Reset();
        // Has to come before the styles are added, so that their indices do not depend on which
        // tests ran earlier.
        ResetStyles();
        Small = AddCharStyle("Arial", 10, 0, Red);
        Large = AddCharStyle("Arial", 14, TStyleFont::Bold, Blue);
        TStyle glyphLink(KindGlyph);
        glyphLink.Link = "#glyph";
        GlyphLink = TStyle::AddToTable(glyphLink);
    }
    void TearDown() override { ResetStyles(); }

    int32_t Small = 0, Large = 0, GlyphLink = 0;
};

}  // namespace

TEST_F(SurfaceTest, NewSurfaceHasNoFontNoMapAndInvisibleGlyphs) {
    // A transparency of 255 leaves glyphs invisible, so a caller that wants to see them has to
    // lower it first.
    TSurface surface(40, 30);
    EXPECT_EQ(surface.Width, 40);
    EXPECT_EQ(surface.Height, 30);
    EXPECT_TRUE(surface.HasDC());
    EXPECT_EQ(surface.CurrentStyle, -1);
    EXPECT_EQ(surface.Font, NoFont);
    EXPECT_EQ(surface.PreviousFont, NoFont);
    EXPECT_EQ(surface.ItemMap, nullptr);
    EXPECT_EQ(surface.GlyphTransparency, 255);
    EXPECT_EQ(surface.GlyphKey, 0x00FFFFFFu);
}

TEST_F(SurfaceTest, SelectingACharStyleMakesItsFontAndColourCurrentOnce) {
    TSurface surface(40, 30);
    surface.SelectStyle(Small);
    const plat::TFontId font = surface.Font;
    ASSERT_NE(font, NoFont);
    EXPECT_EQ(surface.CurrentStyle, Small);
    EXPECT_EQ(plat::SelectedFont(*surface.DC), font);
    EXPECT_EQ(plat::TextColour(*surface.DC), uint32_t(Red));

    // Selecting the current style again must keep the font id that is already there.
    surface.SelectStyle(Small);
    EXPECT_EQ(surface.Font, font) << "the same style twice creates one font";
    EXPECT_EQ(plat::SelectedFont(*surface.DC), font);

    // These are the built-in styles, a glyph style, and indices beyond both ends of the table.
    // None may disturb the selected font, its colour or CurrentStyle, so text drawn afterwards
    // still comes out in the small red style.
    for (int32_t other : {2, 0, 3, 4, 1, GlyphLink, 9999, -5}) {
        surface.SelectStyle(other);
        EXPECT_EQ(surface.Font, font) << other;
        EXPECT_EQ(plat::SelectedFont(*surface.DC), font) << other;
        EXPECT_EQ(surface.CurrentStyle, Small) << other;
        EXPECT_EQ(plat::TextColour(*surface.DC), uint32_t(Red)) << other;
    }
}

TEST_F(SurfaceTest, ADifferentCharStyleReplacesTheFont) {
    TSurface surface(40, 30);
    const plat::TFontId before = plat::SelectedFont(*surface.DC);
    surface.SelectStyle(Small);
    const int32_t smallHeight = surface.TextHeight("H");
    surface.SelectStyle(Large);
    EXPECT_EQ(surface.CurrentStyle, Large);
    EXPECT_EQ(plat::SelectedFont(*surface.DC), surface.Font);
    // PreviousFont is set at the first selection and stays. If the second one stored the small
    // style's font there, a later release would put that font into the context instead of the
    // context's own.
    EXPECT_EQ(surface.PreviousFont, before) << "the context's own font is what gets put back";
    EXPECT_EQ(plat::TextColour(*surface.DC), uint32_t(Blue));
    EXPECT_GT(surface.TextHeight("H"), smallHeight);
    EXPECT_GT(surface.Ascent(), 0);
    EXPECT_LT(surface.Ascent(), surface.TextHeight("H"));
}

TEST_F(SurfaceTest, EachStylesFontIsMadeOnceAndKeptWhileTheSurfaceLives) {
    TSurface surface(40, 30);
    surface.SelectStyle(Small);
    const plat::TFontId small = surface.Font;
    const int32_t smallWidth = surface.TextWidth("Hello"), smallAscent = surface.Ascent();
    surface.SelectStyle(Large);
    const plat::TFontId large = surface.Font;
    surface.SelectStyle(Small);
    // The font comes from those the surface keeps, so the id is the same. The colour belongs to
    // the context and not to the font, so it has to be set again on each switch, which the check
    // for red covers.
    EXPECT_EQ(surface.Font, small) << "switching back selects the kept font";
    EXPECT_EQ(plat::SelectedFont(*surface.DC), small);
    EXPECT_EQ(plat::TextColour(*surface.DC), uint32_t(Red));
    EXPECT_EQ(surface.TextWidth("Hello"), smallWidth);
    EXPECT_EQ(surface.Ascent(), smallAscent);
    surface.SelectStyle(Large);
    EXPECT_EQ(surface.Font, large);
    // Measures with the id directly while the large style is selected. A deleted font would
    // measure as the stock font, so the same width as before means the small one still exists.
    EXPECT_EQ(plat::TextWidth(small, "Hello"), smallWidth) << "the other style's font is still alive";
}

// The kept fonts belong to the styles the table held: once another book's
// styles take the same indices, selecting an index makes the new style's font.
TEST_F(SurfaceTest, FontsOfAReplacedStyleTableAreMadeAnew) {
    TSurface surface(40, 30);
    surface.SelectStyle(Large);
    const int32_t largeHeight = surface.TextHeight("H");
    surface.SelectStyle(Small);
    ResetStyles();
    // The first style added after the reset takes over the index of the small style. That index
    // now means 30 points while the surface still has the 10-point font selected.
    const int32_t tall = AddCharStyle("Arial", 30, 0, Blue);
    ASSERT_EQ(tall, Small);
    EXPECT_EQ(surface.CurrentStyle, Small) << "the selected font stays until another style is selected";
    // The index equals CurrentStyle, so this selection changes nothing and smallHeight is that of
    // the old 10-point font. Only after another style has been selected does the same index give
    // the new font, which is why the 30-point height further down can be greater.
    surface.SelectStyle(Small);
    const int32_t smallHeight = surface.TextHeight("H");
    const int32_t wide = AddCharStyle("Arial", 8, 0, Red);
    ASSERT_EQ(wide, Large);
    surface.SelectStyle(Large);
    // The surface had already made a 14-point bold font for this index. Finding it by index alone
    // would give the old height, so a kept font has to be dropped once its table has been
    // replaced.
    EXPECT_LT(surface.TextHeight("H"), largeHeight) << "index " << Large << " now names an 8-point style";
    surface.SelectStyle(tall);
    EXPECT_GT(surface.TextHeight("H"), smallHeight) << "index " << tall << " now names a 30-point style";
    EXPECT_EQ(plat::TextColour(*surface.DC), uint32_t(Blue));
}

TEST_F(SurfaceTest, ReleasingTheFontRestoresTheContextAndCanBeRepeated) {
    TSurface surface(40, 30);
    const plat::TFontId before = plat::SelectedFont(*surface.DC);
    surface.ReleaseFont();  // nothing created yet
    EXPECT_EQ(plat::SelectedFont(*surface.DC), before);

    surface.SelectStyle(Small);
    surface.ReleaseFont();
    EXPECT_EQ(plat::SelectedFont(*surface.DC), before);
    EXPECT_EQ(surface.Font, NoFont);
    // The second release finds no font to give back and must leave the context's own font
    // selected.
    surface.ReleaseFont();
    EXPECT_EQ(plat::SelectedFont(*surface.DC), before);

    // This is the same style as before the release. The shortcut for a style that is already
    // current must not apply here, or the surface would be left without a font.
    surface.SelectStyle(Small);
    EXPECT_NE(surface.Font, NoFont) << "a released style gets its font again";
    EXPECT_EQ(plat::SelectedFont(*surface.DC), surface.Font);
}

TEST_F(SurfaceTest, MeasuresWithTheSelectedFont) {
    TSurface surface(40, 30);
    surface.SelectStyle(Small);
    const plat::TFontId font = surface.Font;
    const TTextExtent extent = surface.MeasureText("Hello");
    EXPECT_EQ(extent.Width, plat::TextWidth(font, "Hello"));
    EXPECT_EQ(extent.Height, plat::FontMetrics(font).Height);
    EXPECT_EQ(surface.TextWidth("Hello"), extent.Width);
    // Widths add up: a text measured in two pieces is as wide as the whole, so a line can be
    // placed piece by piece without drifting.
    EXPECT_EQ(surface.TextWidth("He") + surface.TextWidth("llo"), extent.Width);
    // The height is that of the font and not of the characters, so a full stop is as high as
    // "Hello".
    EXPECT_EQ(surface.TextHeight("."), extent.Height);
    EXPECT_EQ(surface.Ascent(), plat::FontMetrics(font).Ascent);
    EXPECT_EQ(surface.TextWidth(""), 0);
}

TEST_F(SurfaceTest, PutTextDrawsInsideTheTextCellAndEmptyTextDrawsNothing) {
    TSurface surface(60, 40);
    surface.Clear(White);
    surface.SelectStyle(Small);
    surface.PutText("", 5, 5);
    EXPECT_TRUE(InkRows(surface, White).empty());

    surface.PutText("H", 5, 7);
    const int32_t width = surface.TextWidth("H"), height = surface.TextHeight("H");
    // Counts the pixels drawn, because the bounds check inside the loop would also pass if nothing
    // had been drawn at all.
    int32_t ink = 0;
    for (int32_t y = 0; y < surface.Height; ++y)
        for (int32_t x = 0; x < surface.Width; ++x)
            if (surface.GetPixel(x, y) != White) {
                ++ink;
                EXPECT_TRUE(x >= 5 && x < 5 + width && y >= 7 && y < 7 + height) << x << "," << y;
            }
    EXPECT_GT(ink, 0);
}

TEST_F(SurfaceTest, PutTextLinesBreaksAtCarriageReturnsOnly) {
    // A carriage return ends a line and a line feed is dropped, so "a\nb\n" is drawn as "ab". An
    // empty line still takes up one height, which the expected side imitates with a space. A
    // carriage return at the very end adds no further line.
    struct {
        const char* text;
        std::vector<std::string> lines;  // each drawn one text height below the last
    } cases[] = {
        {"a\r\n\r\nb", {"a", " ", "b"}},
        {"a\nb\n", {"ab"}},
        {"a\rb", {"a", "b"}},
        {"\rW", {" ", "W"}},
        {"Wg\r", {"Wg"}},
    };
    for (const auto& c : cases) {
        TSurface drawn(80, 80), expected(80, 80);
        drawn.Clear(White);
        expected.Clear(White);
        drawn.SelectStyle(Small);
        expected.SelectStyle(Small);

        drawn.PutTextLines(c.text, 3, 4);
        int32_t y = 4;
        for (const auto& line : c.lines) {
            expected.PutText(line, 3, y);
            // Steps down by one text height per line, empty ones included, starting from 4.
            y += expected.TextHeight(line);
        }
        EXPECT_EQ(PixelsOf(drawn), PixelsOf(expected)) << c.text;
    }
}

TEST_F(SurfaceTest, PutTextLinesPutsTheLineAfterAnEmptyOneTwoHeightsDown) {
    TSurface surface(40, 80);
    surface.Clear(White);
    surface.SelectStyle(Small);
    const int32_t height = surface.TextHeight("a");
    surface.PutTextLines("a\r\n\r\nb", 2, 3);
    // With height h the first line lies in rows 3 to 3 + h - 1, the empty one takes the next h
    // rows, and "b" starts at 3 + 2h or lower. The surface has to be tall enough for all three, or
    // the last row with ink would be cut off.
    const std::vector<int32_t> rows = InkRows(surface, White);
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front(), 3);
    EXPECT_LT(rows.front(), 3 + height);
    EXPECT_GE(rows.back(), 3 + 2 * height) << "b sits below the empty line";
    EXPECT_LT(rows.back(), 3 + 3 * height);
    for (int32_t row : rows) EXPECT_FALSE(row >= 3 + height && row < 3 + 2 * height) << row;
}

TEST_F(SurfaceTest, PlainFontHeightsFollowThePointSize) {
    // The pixel height is points * 4 / 3, cut off and not rounded: 10 gives 13.33 and so 13, and
    // 14 gives 18.67 and so 18. By the Windows convention a negative height asks for the character
    // height without the internal leading.
    struct {
        int32_t points, height;
    } cases[] = {{10, -13}, {9, -12}, {14, -18}};
    for (const auto& c : cases) {
        TSurface surface(40, 30);
        plat::TFontId saved = NoFont;
        SelectPlainFont(*surface.DC, saved, "Arial", c.points);
        const plat::TFontId plain = plat::SelectedFont(*surface.DC);
        ASSERT_NE(plain, NoFont);
        plat::TFontSpec spec;
        spec.Face = "Arial";
        spec.Height = c.height;
        // Font ids differ even for equal fonts, so the plain font is compared through its metrics
        // and a text width with a font made directly at the expected pixel height.
        const plat::TFontId reference = plat::CreateFont(spec);
        EXPECT_EQ(plat::FontMetrics(plain).Height, plat::FontMetrics(reference).Height) << c.points;
        EXPECT_EQ(plat::FontMetrics(plain).Ascent, plat::FontMetrics(reference).Ascent) << c.points;
        EXPECT_EQ(plat::TextWidth(plain, "Hello, world"), plat::TextWidth(reference, "Hello, world")) << c.points;
        plat::DeleteFont(reference);
        // The closing call takes the plain font out of the context before the surface goes away.
        SelectPlainFont(*surface.DC, saved, "", 0);
    }
}

TEST_F(SurfaceTest, SelectPlainFontKeepsTheReplacedFontAndPutsItBack) {
    TSurface surface(40, 30);
    plat::TFontSpec spec;
    spec.Face = "Courier New";
    spec.Height = -20;
    const plat::TFontId own = plat::CreateFont(spec);
    plat::SelectFont(*surface.DC, own);

    plat::TFontId saved = NoFont;
    // `saved` starts as NoFont, which marks that no plain font is open. The first call stores the
    // replaced font there.
    SelectPlainFont(*surface.DC, saved, "Arial", 10);
    EXPECT_EQ(saved, own);
    EXPECT_NE(plat::SelectedFont(*surface.DC), own);

    // At this point the context holds the first plain font. Storing that one would lose the
    // caller's font, so `saved` has to keep what the first call put into it.
    SelectPlainFont(*surface.DC, saved, "Arial", 9);  // replaces the first plain font
    EXPECT_EQ(saved, own);
    EXPECT_NE(plat::SelectedFont(*surface.DC), own);

    SelectPlainFont(*surface.DC, saved, "", 0);
    EXPECT_EQ(plat::SelectedFont(*surface.DC), own);
    EXPECT_EQ(saved, NoFont);

    SelectPlainFont(*surface.DC, saved, "", 0);  // a variable of 0: nothing happens
    EXPECT_EQ(plat::SelectedFont(*surface.DC), own);
    EXPECT_EQ(saved, NoFont);

    // Our font is taken out of the context before it is deleted, since a font should not be
    // deleted while it is selected.
    plat::SelectFont(*surface.DC, NoFont);
    plat::DeleteFont(own);
}

// A font selected while the plain font was in the context (a box drawing in
// a style's font) is neither deleted nor left selected by the closing step.
TEST_F(SurfaceTest, SelectPlainFontPutsBackWhatItReplacedWhateverWasSelectedInBetween) {
    plat::TFontSpec spec;
    spec.Face = "Courier New";
    spec.Height = -20;
    const plat::TFontId own = plat::CreateFont(spec);
    spec.Face = "Times New Roman";
    spec.Height = -30;
    const plat::TFontId between = plat::CreateFont(spec);
    // Measured while the font certainly exists, so that a later change in width would reveal that
    // it has been deleted.
    const int32_t betweenWidth = plat::TextWidth(between, "Between");
    struct TCase {
        const char* Name;
        plat::TFontId Before;
    };
    // Runs once with a font of the caller's in the context and once with the stock font, which the
    // context reports as NoFont.
    for (const TCase& c : {TCase{"own font", own}, TCase{"stock font", NoFont}}) {
        SCOPED_TRACE(c.Name);
        TSurface surface(40, 30);
        plat::SelectFont(*surface.DC, c.Before);
        plat::TFontId saved = NoFont;
        SelectPlainFont(*surface.DC, saved, "Arial", 10);
        const plat::TFontId plain = plat::SelectedFont(*surface.DC);
        // Read before closing, because afterwards the id no longer names a live font and measures
        // as the stock font. The changed height is how the test sees that the plain font itself
        // was deleted, although it was not the selected one by then.
        const int32_t plainHeight = plat::FontMetrics(plain).Height;
        plat::SelectFont(*surface.DC, between);
        SelectPlainFont(*surface.DC, saved, "", 0);
        EXPECT_EQ(plat::SelectedFont(*surface.DC), c.Before);
        EXPECT_EQ(saved, NoFont);
        EXPECT_EQ(plat::TextWidth(between, "Between"), betweenWidth) << "the font selected in between is still there";
        EXPECT_NE(plat::FontMetrics(plain).Height, plainHeight) << "the plain font is deleted (it now measures as the stock font)";
        // The context must not hold `own` when it is deleted after the loop.
        plat::SelectFont(*surface.DC, NoFont);
    }
    plat::DeleteFont(between);
    plat::DeleteFont(own);
}

TEST_F(SurfaceTest, SelectPlainFontOnAContextWithTheStockFontPutsTheStockFontBack) {
    TSurface surface(40, 30);
    ASSERT_EQ(plat::SelectedFont(*surface.DC), NoFont);
    plat::TFontId saved = NoFont;
    SelectPlainFont(*surface.DC, saved, "Arial", 10);
    EXPECT_NE(plat::SelectedFont(*surface.DC), NoFont);
    // The context reports its stock font as NoFont, but in `saved` that value means there is
    // nothing to put back. The opening call therefore has to store something else, or the closing
    // call would do nothing and leave the plain font selected.
    EXPECT_NE(saved, NoFont) << "the next call must still find something to put back";

    SelectPlainFont(*surface.DC, saved, "", 0);
    EXPECT_EQ(plat::SelectedFont(*surface.DC), NoFont);
    EXPECT_EQ(saved, NoFont);

    SelectPlainFont(*surface.DC, saved, "Arial", 10);  // a second box opens and closes alike
    SelectPlainFont(*surface.DC, saved, "", 0);
    EXPECT_EQ(plat::SelectedFont(*surface.DC), NoFont);
    EXPECT_EQ(saved, NoFont);
}
