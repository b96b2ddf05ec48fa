/*
 * Exercises text drawing and font loading through the platform interface, mostly by comparing
 * pixels. The drawing tests build an image in ordinary memory, copy it into a backend buffer,
 * draw, copy the result back and then look at single pixels by top-down position. Expected places
 * follow from the 13-pixel Arial, whose cell is 15 rows high with 12 above the baseline. Later
 * tests leave drawing aside: they check which carried face a name reaches, that a face file
 * streams the bytes it should, and that FreeType renders a streamed face like one held in memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/text/faces.h"
#include "platform/text/facestream.h"
#include "platform/text/text.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// A bottom-up 32-bit image with accessors by top-down position.
struct TImage {
    // The fill is copied in machine byte order, so on a little-endian machine 0x00F0E0D0 is stored
    // as D0 E0 F0 00: blue, green, red and the fourth byte.
    TImage(int32_t width, int32_t height, uint32_t fill) : Bytes(size_t(width) * size_t(height) * 4) {
        View = plat::TPixelView{Bytes.data(), width, height};
        for (size_t i = 0; i < Bytes.size(); i += 4) std::memcpy(&Bytes[i], &fill, 4);
    }
    // View holds a raw pointer into Bytes, so a memberwise copy would leave the new image's view
    // on the other image's pixels. This one points View at its own copy. Tests rely on that
    // whenever they write "before = image".
    TImage(const TImage& other) : Bytes(other.Bytes), View{Bytes.data(), other.View.Width, other.View.Height} {}
    // The top row is last in memory: in a 60 x 20 image, (0, 0) is at byte (19 * 60 + 0) * 4 =
    // 4560. The position is not checked, so callers stay within the view.
    uint8_t* At(int32_t x, int32_t y) { return Bytes.data() + (size_t(View.Height - 1 - y) * size_t(View.Width) + size_t(x)) * 4; }
    // Compares all four bytes, the fourth included. The offset comes from this image's size and is
    // used for both, so the two images must have the same dimensions.
    bool Same(int32_t x, int32_t y, const TImage& other) const {
        size_t i = (size_t(View.Height - 1 - y) * size_t(View.Width) + size_t(x)) * 4;
        return std::memcmp(&Bytes[i], &other.Bytes[i], 4) == 0;
    }
    // Must stay declared before View: members are initialised in this order, and the constructors
    // take Bytes.data() for the view.
    std::vector<uint8_t> Bytes;
    plat::TPixelView View;
};

// The caller owns the returned buffer and hands it to TakeBack, which deletes it. The stride is
// checked because the pixels are copied as one block, which is right only when rows have no
// padding between them.
plat::TPixelBuffer BufferOf(const TImage& image) {
    plat::TPixelBuffer buffer = plat::CreatePixelBuffer(image.View.Width, image.View.Height);
    EXPECT_EQ(buffer.View.Stride, image.View.Width * 4);
    std::memcpy(buffer.View.Pixels, image.Bytes.data(), image.Bytes.size());
    return buffer;
}

// Copies before deleting, since the pixels belong to the buffer. The buffer must not be used
// afterwards, and the image must have the size it had in BufferOf.
void TakeBack(const plat::TPixelBuffer& buffer, TImage& image) {
    std::memcpy(image.Bytes.data(), buffer.View.Pixels, image.Bytes.size());
    plat::DeletePixelBuffer(buffer);
}

// Fills every pixel with a different value, fourth byte included, so that any
// write shows.
void Scramble(TImage& image) {
    // The first pixel gets 3, 10, 17, 24 and the next 31, 38, 45, 52, so a pixel copied from its
    // neighbour or one plain colour written over several is noticed.
    for (size_t i = 0; i < image.Bytes.size(); ++i) image.Bytes[i] = uint8_t(i * 7 + 3);
}

// Gives each test its own regular Arial and the helpers to draw with it and to find ruled lines.
class Text : public ::testing::Test {
protected:
    // A negative height asks for the em, here 13 pixels, and not for the cell. The cell sizes and
    // widths written as numbers in the tests hold for this font only.
    void SetUp() override { Arial = plat::CreateFont({"Arial", -13, 400}); }
    void TearDown() override { plat::DeleteFont(Arial); }

    // Draws through a pixel buffer of the backend holding the image's pixels.
    plat::TRect Draw(TImage& image, plat::TFontId font, int32_t x, int32_t y, std::string_view text, uint32_t colour) {
        // Each call makes a new buffer, so font and colour have to be selected again before
        // drawing. The image's pixels go in and come back, so several calls on one image draw over
        // each other.
        plat::TPixelBuffer buffer = BufferOf(image);
        plat::SelectFont(buffer.Context, font);
        plat::SetTextColour(buffer.Context, colour);
        const plat::TRect changed = plat::DrawText(buffer.Context, x, y, text);
        TakeBack(buffer, image);
        return changed;
    }

    // Rows in which every pixel of [x0, x1) is exactly the colour (B, G, R).
    std::vector<int32_t> SolidRows(TImage& image, int32_t x0, int32_t x1, uint8_t b, uint8_t g, uint8_t r) {
        std::vector<int32_t> rows;
        for (int32_t y = 0; y < image.View.Height; ++y) {
            bool solid = true;
            // Stops at the first pixel that differs. The fourth byte is not looked at, and an
            // empty range would count every row as solid.
            for (int32_t x = x0; x < x1 && solid; ++x) solid = image.At(x, y)[0] == b && image.At(x, y)[1] == g && image.At(x, y)[2] == r;
            if (solid) rows.push_back(y);
        }
        return rows;
    }

    plat::TFontId Arial = 0;
};

TEST_F(Text, LiberationSansMetricsFollowTheCellRules) {
    plat::TFontMetrics m = plat::FontMetrics(Arial);
    // Ascent and descent add up to the cell: 12 + 3 = 15.
    EXPECT_EQ(m.Ascent, 12);
    EXPECT_EQ(m.Descent, 3);
    EXPECT_EQ(m.Height, 15);
    EXPECT_EQ(plat::TextWidth(Arial, "Hello"), 29);

    // A positive height asks for the cell: 15 is the cell of the 13-pixel em.
    plat::TFontId byCell = plat::CreateFont({"Arial", 15, 400});
    EXPECT_EQ(plat::FontMetrics(byCell).Height, 15);
    EXPECT_EQ(plat::TextWidth(byCell, "Hello"), 29);
    plat::DeleteFont(byCell);
}

TEST_F(Text, WidthIsTheSumOfTheCharacterAdvances) {
    // The bytes above 0x7F are Windows-1252 characters. 0x81 and 0x8D have no character there, yet
    // they too must measure the same alone and in a run.
    for (std::string text : {"Hello, world", "The quick brown fox", "iiiWWW", "caf\xE9 \x80 \x93quoted\x94", "\x81\x8D"}) {
        int32_t sum = 0;
        // Kerning, or rounding done once for the whole run, would make the text's width differ
        // from this sum.
        for (char c : text) sum += plat::TextWidth(Arial, std::string(1, c));
        EXPECT_EQ(plat::TextWidth(Arial, text), sum) << text;
    }
    EXPECT_EQ(plat::TextWidth(Arial, ""), 0);
    // Windows-1252 0x80 is the euro sign, which Liberation Sans has; a missing
    // mapping would give the width of the missing-glyph box.
    EXPECT_EQ(plat::TextWidth(Arial, "\x80"), plat::TextWidth(Arial, "0"));
}

TEST_F(Text, FacesResolveAndUnknownFacesFallBack) {
    plat::TFontId mono = plat::CreateFont({"Courier New", -13, 400});
    // Equal widths for the narrowest and widest letters show that a fixed-pitch face was found; a
    // proportional fallback would fail here.
    EXPECT_EQ(plat::TextWidth(mono, "iii"), plat::TextWidth(mono, "WWW"));
    plat::TFontId unknown = plat::CreateFont({"No Such Face Anywhere", -13, 400});
    // The id 0 stands for no font, so the measurements below need this to hold first.
    ASSERT_NE(unknown, 0u);
    EXPECT_GT(plat::FontMetrics(unknown).Height, 0);
    EXPECT_GT(plat::TextWidth(unknown, "Hello"), 0);
    plat::DeleteFont(mono);
    plat::DeleteFont(unknown);
}

// Droid Sans Fallback has neither a bold nor an italic face here: both are synthesised.
TEST_F(Text, BoldIsWiderAndItalicIsSlanted) {
    for (const char* face : {"Arial", "Times New Roman", "Droid Sans Fallback"}) {
        plat::TFontId regular = plat::CreateFont({face, -13, 400});
        plat::TFontId bold = plat::CreateFont({face, -13, 700});
        plat::TFontId italic = plat::CreateFont({face, -13, 400, true});
        EXPECT_GT(plat::TextWidth(bold, "Hello, world"), plat::TextWidth(regular, "Hello, world")) << face;
        // The second image starts as a copy of the first, so any difference after drawing comes
        // from the font alone.
        TImage upright(100, 20, 0), slanted = upright;
        Draw(upright, regular, 2, 2, "Hello, world", 0x00FFFFFF);
        Draw(slanted, italic, 2, 2, "Hello, world", 0x00FFFFFF);
        EXPECT_NE(upright.Bytes, slanted.Bytes) << face;
        for (plat::TFontId font : {regular, bold, italic}) plat::DeleteFont(font);
    }
}

TEST_F(Text, GlyphsSitInTheCellBelowTheTopLeftCorner) {
    TImage image(80, 50, 0x00FFFFFF);
    TImage before = image;
    Draw(image, Arial, 10, 20, "Hello", 0);
    int32_t lowestInk = -1, inkPixels = 0;
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 80; ++x) {
            if (image.Same(x, y, before)) continue;
            ++inkPixels;
            // The cell of "Hello" is 29 wide and 15 high, so ink may lie in columns 10 to 38 and
            // rows 20 to 34.
            EXPECT_TRUE(x >= 10 && x < 10 + 29 && y >= 20 && y < 20 + 15) << x << "," << y;
            lowestInk = std::max(lowestInk, y);
        }
    EXPECT_GT(inkPixels, 40);
    // With an ascent of 12, rows 20 to 31 lie above the baseline, so the last inked row is 31.
    EXPECT_EQ(lowestInk, 20 + 12 - 1);  // no descenders: the ink ends on the baseline
}

TEST_F(Text, ColourHasRedInTheLowByte) {
    TImage image(60, 20, 0x00FFFFFF);
    Draw(image, Arial, 0, 0, "Hello", 0x000000FF);
    // The lowest blue level found. Red text on white lowers blue as coverage grows, so 0 means a
    // pixel that is wholly text.
    uint8_t faintest = 255;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 60; ++x) {
            const uint8_t* p = image.At(x, y);
            EXPECT_EQ(p[2], 255);   // red stays full on white
            EXPECT_EQ(p[0], p[1]);  // blue and green fade together
            faintest = std::min(faintest, p[0]);
        }
    EXPECT_EQ(faintest, 0);  // the stems of the l are fully covered
}

TEST_F(Text, OnlyGlyphPixelsChangeAndTheFourthByteIsKept) {
    // The ink: white text on black.
    TImage mask(90, 30, 0xFF000000);
    // White on black leaves a non-zero colour byte wherever a glyph has coverage, which makes this
    // image a map of the pixels the second drawing may touch. Text and position must therefore
    // match in both calls.
    Draw(mask, Arial, 5, 5, "Hello, world", 0x00FFFFFF);
    TImage image(90, 30, 0);
    Scramble(image);
    TImage before = image;
    Draw(image, Arial, 5, 5, "Hello, world", 0x00336699);
    int32_t changed = 0;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 90; ++x) {
            bool ink = mask.At(x, y)[0] != 0;
            if (!ink) {
                EXPECT_TRUE(image.Same(x, y, before)) << x << "," << y;
            }
            EXPECT_EQ(image.At(x, y)[3], before.At(x, y)[3]);
            // Changed pixels are counted and not demanded one by one, because blending at an inked
            // pixel can give the very value that was there already.
            changed += !image.Same(x, y, before);
        }
    EXPECT_GT(changed, 60);
}

TEST_F(Text, UnderlineAndStrikeOutSpanTheAdvance) {
    // The three flags after the weight are italic, underline and strike-out.
    plat::TFontId underlined = plat::CreateFont({"Arial", -13, 400, false, true, false});
    plat::TFontId struck = plat::CreateFont({"Arial", -13, 400, false, false, true});
    const int32_t x = 4, y = 3, width = plat::TextWidth(Arial, "Hello");
    // The lines must not alter the advance, since this one width sets the span searched in all
    // three images.
    ASSERT_EQ(plat::TextWidth(underlined, "Hello"), width);

    TImage plain(50, 25, 0x00FFFFFF), under = plain, strike = plain;
    Draw(plain, Arial, x, y, "Hello", 0);
    Draw(under, underlined, x, y, "Hello", 0);
    Draw(strike, struck, x, y, "Hello", 0);
    // Without this, a solid row in the other two images could come from the letters and would
    // prove nothing about the lines.
    EXPECT_TRUE(SolidRows(plain, x, x + width, 0, 0, 0).empty());

    std::vector<int32_t> underRows = SolidRows(under, x, x + width, 0, 0, 0);
    ASSERT_FALSE(underRows.empty());
    // With y = 3 the underline may lie in rows 15 to 17.
    for (int32_t row : underRows) EXPECT_TRUE(row >= y + 12 && row < y + 15) << row;  // below the baseline, in the cell
    // The pixels just outside the span, at columns 3 and 33 for a width of 29, must match the
    // plain text: the line neither starts early nor runs on.
    EXPECT_TRUE(under.Same(x - 1, underRows[0], plain) && under.Same(x + width, underRows[0], plain));

    std::vector<int32_t> strikeRows = SolidRows(strike, x, x + width, 0, 0, 0);
    ASSERT_FALSE(strikeRows.empty());
    // Rows 7 to 14 are allowed: clear of the top of the cell and above the baseline.
    for (int32_t row : strikeRows) EXPECT_TRUE(row > y + 3 && row < y + 12) << row;  // through the letters
    plat::DeleteFont(underlined);
    plat::DeleteFont(struck);
}

TEST_F(Text, CachedAndFreshGlyphsDrawTheSamePixels) {
    std::string page;
    for (int c = 32; c < 256; ++c) page += char(c);
    plat::TFontId italicBold = plat::CreateFont({"Times New Roman", -18, 700, true});
    for (plat::TFontId font : {Arial, italicBold}) {
        TImage cached(900, 40, 0x00F0E0D0), fresh = cached;
        // Emptied for each font, so that the first drawing has to render its glyphs and the second
        // can take them from the cache.
        plat::text::ClearGlyphCache();
        Draw(cached, font, 0, 5, page, 0x00102030);  // fills the cache
        // The second drawing uses another position and colour, so a cached glyph that kept
        // anything of its first use would show.
        Draw(cached, font, 3, 10, page, 0x00402010);  // draws from it
        plat::text::SetGlyphCacheEnabled(false);
        Draw(fresh, font, 0, 5, page, 0x00102030);
        Draw(fresh, font, 3, 10, page, 0x00402010);
        // Switched back on before the comparison, since the setting is shared by the whole process
        // and later tests would otherwise run without the cache.
        plat::text::SetGlyphCacheEnabled(true);
        EXPECT_EQ(cached.Bytes, fresh.Bytes);
    }
    plat::DeleteFont(italicBold);
}

// Glyphs wholly inside the buffer are blended four pixels at a time; one whose
// padded rows would cross the right edge pixel by pixel. Both give the same
// bytes for every glyph, colour and background.
TEST_F(Text, BlockAndPixelBlendingAgree) {
    constexpr int32_t kLeft = 6, kTop = 4, kWide = 64, kHeight = 30;
    // The pattern depends on the top-down position and not on the image's width, so the wide and
    // the narrow image start with equal pixels at equal places. Scramble goes by memory offset and
    // would not give that.
    auto background = [](TImage& image) {
        for (int32_t y = 0; y < image.View.Height; ++y)
            for (int32_t x = 0; x < image.View.Width; ++x)
                for (int32_t i = 0; i < 4; ++i) image.At(x, y)[i] = uint8_t(x * 29 + y * 53 + i * 101 + 7);
    };
    for (uint32_t colour : {0x00000000u, 0x00FFFFFFu, 0x003C8AE1u}) {
        for (int c = 33; c < 256; ++c) {
            const std::string text(1, char(c));
            TImage wide(kWide, kHeight, 0);
            background(wide);
            const TImage before = wide;
            Draw(wide, Arial, kLeft, kTop, text, colour);
            // The last column the glyph changed in the wide image, or -1 when it changed none.
            int32_t right = -1;
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWide; ++x)
                    if (!wide.Same(x, y, before)) right = std::max(right, x);
            // Characters without ink, such as the no-break space 0xA0, give no edge to cut at.
            if (right < 0) continue;
            // The buffer ends exactly at the last inked column: if that is 13, it is 14 pixels
            // wide. No ink is lost, but there is no room to the right for padding.
            TImage narrow(right + 1, kHeight, 0);
            background(narrow);
            Draw(narrow, Arial, kLeft, kTop, text, colour);
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x <= right; ++x)
                    ASSERT_EQ(std::memcmp(narrow.At(x, y), wide.At(x, y), 4), 0)
                        << "character " << c << " colour " << colour << " at " << x << "," << y;
        }
    }
}

TEST_F(Text, DrawingIsClippedToTheBuffer) {
    TImage image(12, 8, 0x00FFFFFF);
    // The buffer is 12 x 8, so these places cut the text at the top left and bottom right, put it
    // wholly to the left or below, and cut the left side alone.
    for (auto [x, y] : {std::pair{-6, -6}, {8, 4}, {-100, 0}, {0, 100}, {-3, 2}})
        Draw(image, Arial, x, y, "Wg_", 0);
    plat::TFontId underlined = plat::CreateFont({"Arial", -40, 400, false, true, true});
    Draw(image, underlined, -20, -10, "W", 0);
    plat::DeleteFont(underlined);
    plat::TFontId huge = plat::CreateFont({"Arial", -2000000000, 400});  // book data may ask for anything
    // The requested size has to be capped, or metrics and glyph bitmaps would grow with whatever
    // number was asked for.
    EXPECT_LT(plat::FontMetrics(huge).Height, 2000);
    Draw(image, huge, -500, -500, "W", 0);
    plat::DeleteFont(huge);
    Draw(image, Arial, 0, 0, "W", 0);
    bool inked = false;
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 12; ++x) inked |= image.At(x, y)[0] != 255;
    EXPECT_TRUE(inked);
}

// What a drawing says it may have changed holds every pixel it changed, lies
// in the buffer and stays near the text; a text outside changes nothing.
TEST_F(Text, DrawingSaysWhereItMayHaveChangedPixels) {
    const plat::TFontId lined = plat::CreateFont({"Arial", -20, 400, false, true, true});
    const plat::TFontId italicBold = plat::CreateFont({"Times New Roman", -24, 700, true});
    // The places cover text wholly inside, text starting at or beyond the top left corner, and
    // text running over the right and bottom edges. All of them leave some ink in the buffer.
    const struct {
        plat::TFontId Font;
        int32_t X, Y;
        const char* Text;
    } cases[] = {{Arial, 10, 10, "Wide text, jumping fjords"}, {lined, 5, 20, "under and struck"},
                 {italicBold, 0, 0, "fjQ|g"},                  {italicBold, -7, -9, "Wg"},
                 {Arial, 190, 50, "clipped at the right"},       {lined, 30, 58, "clipped below"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const TImage blank(200, 64, 0x00FFFFFF);
        TImage image = blank;
        const plat::TRect r = Draw(image, c.Font, c.X, c.Y, c.Text, 0x00203040);
        // The rectangle is half open, so Left < Right and Top < Bottom mean that it holds at least
        // one pixel.
        ASSERT_LT(r.Left, r.Right);
        ASSERT_LT(r.Top, r.Bottom);
        EXPECT_GE(r.Left, 0);
        EXPECT_GE(r.Top, 0);
        EXPECT_LE(r.Right, 200);
        EXPECT_LE(r.Bottom, 64);
        // One cell height is the slack allowed on each side, as slanted or bold glyphs may reach
        // past their advance. It keeps an answer of "the whole buffer" from passing everywhere.
        const int32_t cell = plat::FontMetrics(c.Font).Height;
        EXPECT_GE(r.Left, c.X - cell);
        EXPECT_LE(r.Right, c.X + plat::TextWidth(c.Font, c.Text) + cell);
        EXPECT_GE(r.Top, c.Y - cell);
        EXPECT_LE(r.Bottom, c.Y + 2 * cell);
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 200; ++x) {
                const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
                // Checked one way only: the rectangle may contain pixels that did not change, but
                // none outside it may differ.
                ASSERT_TRUE(inside || image.Same(x, y, blank)) << x << "," << y;
            }
    }
    TImage image(40, 20, 0x00FFFFFF);
    const plat::TRect outside = Draw(image, Arial, 100, 100, "far away", 0);
    // Being empty in one direction is enough; the coordinates themselves are left open.
    EXPECT_FALSE(outside.Left < outside.Right && outside.Top < outside.Bottom);
    plat::DeleteFont(lined);
    plat::DeleteFont(italicBold);
}

// Positions near the int32 limits: pen, baseline and underline sums would wrap
// round in 32 bits and land glyphs on the buffer; they clip instead.
TEST_F(Text, TextPlacedNearTheLimitsOfTheCoordinatesDrawsNothing) {
    const plat::TFontId underlined = plat::CreateFont({"Arial", -13, 400, false, true, false});
    const int32_t wide = plat::TextWidth(underlined, "Wide text");
    // INT32_MAX - 3 puts the limit within the first glyphs, and INT32_MAX - wide / 2 in the middle
    // of the text. A y of INT32_MAX - 3 passes it as soon as the ascent of 12 is added for the
    // baseline.
    const std::pair<int32_t, int32_t> places[] = {
        {INT32_MAX - 3, 2}, {INT32_MAX - wide / 2, 2}, {2, INT32_MAX - 3}, {INT32_MIN + 2, 2}, {2, INT32_MIN + 2}, {INT32_MIN, INT32_MIN},
    };
    for (auto [x, y] : places) {
        TImage image(40, 20, 0xFFFFFFFF);
        Draw(image, underlined, x, y, "Wide text", 0);
        EXPECT_EQ(image.Bytes, TImage(40, 20, 0xFFFFFFFF).Bytes) << x << ", " << y;
    }
    plat::DeleteFont(underlined);
}

TEST(Pixels, CopyToAMemoryContextIsClipped) {
    TImage target(6, 5, 0x01010101);
    TImage source(3, 3, 0);
    Scramble(source);
    plat::TPixelBuffer buffer = BufferOf(target);
    // The 3 x 3 source at (-1, 3) covers columns -1 to 1 and rows 3 to 5 of a 6 x 5 target.
    // Columns 0 and 1 of rows 3 and 4 remain, so the source loses its left column and bottom row.
    plat::CopyToContext(buffer.Context, -1, 3, source.View);
    TakeBack(buffer, target);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            bool covered = x < 2 && y >= 3;
            uint8_t* p = target.At(x, y);
            // Target (0, 3) must hold source (1, 0): clipping on the left has to skip source
            // pixels and not shift them.
            if (covered)
                EXPECT_EQ(std::memcmp(p, source.At(x + 1, y - 3), 4), 0) << x << "," << y;
            else
                EXPECT_EQ(p[0], 1) << x << "," << y;
        }
}

// The faces the program carries, reached by the names a book's styles use.
struct TCarriedCase {
    const char* Face;
    int32_t Weight;
    bool Italic;
    const char* Carried;  // "" for a name outside the carried families
};

// Case and missing spaces do not matter, and bold begins at 550, with 549 still regular. Weights
// outside the usual range fall to the nearer side: -5 is regular and 2000 bold. "Arial Black"
// shows that a name merely starting with a carried one does not match.
const TCarriedCase CarriedCases[] = {
    {"Arial", 400, false, "LiberationSans-Regular"},
    {"arial", 700, false, "LiberationSans-Bold"},
    {"ARIAL", 549, false, "LiberationSans-Regular"},
    {"Arial", 550, true, "LiberationSans-BoldItalic"},
    {"Times New Roman", 400, true, "LiberationSerif-Italic"},
    {"timesnewroman", 700, true, "LiberationSerif-BoldItalic"},
    {"Times New Roman", 0, false, "LiberationSerif-Regular"},
    {"Courier New", 2000, false, "LiberationMono-Bold"},
    {"Liberation Mono", -5, true, "LiberationMono-Italic"},
    {"Liberation Sans", 700, false, "LiberationSans-Bold"},
    {"LiberationSerif", 400, false, "LiberationSerif-Regular"},
    {"Helvetica", 400, false, ""},
    {"Arial Black", 400, false, ""},
    {"", 400, false, ""},
};

TEST(CarriedFaces, NamesReachTheirLiberationFace) {
    for (const TCarriedCase& c : CarriedCases) {
        plat::TFontSpec spec{c.Face, -13, c.Weight, c.Italic};
        EXPECT_EQ(plat::text::EmbeddedFaceName(spec), c.Carried) << c.Face << " " << c.Weight << " " << c.Italic;
        // Name and bytes must agree: the bytes are empty exactly where the table gives no carried
        // face.
        EXPECT_EQ(plat::text::EmbeddedFace(spec).Bytes.empty(), *c.Carried == 0) << c.Face;
    }
}

// The carried faces are the ones fontconfig picks for the same names when
// the Liberation fonts are installed, so a book measures the same either way.
TEST(CarriedFaces, AreTheFacesFontconfigPicks) {
    // The shell's "command -v" fails when the program is absent, and the test is then skipped and
    // not failed.
    if (test_support::RunShell("command -v fc-match").Status != 0) GTEST_SKIP() << "fc-match is not installed";
    for (const char* face : {"Arial", "Times New Roman", "Courier New"}) {
        for (const char* style : {":regular:roman", ":bold:roman", ":regular:italic", ":bold:italic"}) {
            std::string file = test_support::RunShell("fc-match -f '%{file}' " + test_support::Quoted(std::string(face) + style)).Out;
            // Only the file name without directory and extension is kept, which is the form
            // EmbeddedFaceName returns.
            std::string stem = std::filesystem::path(file).stem().string();
            // fc-match answers with its closest font even when the wanted one is absent, so the
            // name of the result tells whether Liberation is installed. The skip ends the whole
            // test.
            if (stem.rfind("Liberation", 0) != 0) GTEST_SKIP() << "the Liberation fonts are not installed";
            bool bold = std::string(style).find("bold") != std::string::npos;
            bool italic = std::string(style).find("italic") != std::string::npos;
            EXPECT_EQ(plat::text::EmbeddedFaceName({face, -13, bold ? 700 : 400, italic}), stem) << face << style;
        }
    }
}

TEST(CarriedFaces, TheLicenceTravelsWithThem) {
    std::span<const uint8_t> licence = plat::text::EmbeddedFile("LICENSE");
    std::string text(licence.begin(), licence.end());
    EXPECT_NE(text.find("SIL OPEN FONT LICENSE Version 1.1"), std::string::npos);
    EXPECT_NE(text.find("Reserved Font Name Liberation"), std::string::npos);
    EXPECT_EQ(plat::text::EmbeddedFiles().size(), 13u);  // the licence and 3 families x 4 styles
}

// What a face's stream gives at a few places, with a read past the end and
// the seeks FreeType makes.
void ExpectStreamReads(plat::text::TFaceFile& file, std::span<const uint8_t> bytes) {
    // FreeType's read callback returns the number of bytes read. With a count of 0 it is a seek,
    // and the result is then an error code, 0 meaning success. A fatal assertion in this helper
    // leaves only the helper, not the test that called it.
    FT_Stream stream = plat::text::FaceStream(file);
    ASSERT_EQ(stream->size, bytes.size());
    constexpr unsigned long kPiece = 64;
    // Small reads come from a window of the file: one at its start, one across
    // its end, others far from it.
    for (size_t at : {size_t(0), size_t(4000), size_t(8190), bytes.size() / 2, bytes.size() - kPiece}) {
        // The piece at 8190 runs to 8253, so the face must have at least 8254 bytes.
        std::vector<unsigned char> read(kPiece);
        ASSERT_EQ(stream->read(stream, at, read.data(), kPiece), kPiece) << at;
        EXPECT_TRUE(std::equal(read.begin(), read.end(), bytes.begin() + ptrdiff_t(at))) << at;
    }
    // Nearly the whole file in one call, 19900 bytes for a file of 20000, far more than the small
    // pieces above.
    std::vector<unsigned char> large(bytes.size() - 100);
    ASSERT_EQ(stream->read(stream, 100, large.data(), large.size()), large.size());
    EXPECT_TRUE(std::equal(large.begin(), large.end(), bytes.begin() + 100));
    std::vector<unsigned char> tail(kPiece);
    // Only 10 bytes are left, so a request for 64 gives a short count and no failure; at the very
    // end the count is 0.
    EXPECT_EQ(stream->read(stream, bytes.size() - 10, tail.data(), kPiece), 10u);
    EXPECT_EQ(stream->read(stream, bytes.size(), tail.data(), kPiece), 0u);
    EXPECT_EQ(stream->read(stream, bytes.size(), nullptr, 0), 0u);
    // Seeking to the end is allowed, as the line above shows, but one byte beyond must report an
    // error.
    EXPECT_NE(stream->read(stream, bytes.size() + 1, nullptr, 0), 0u);
}

// Sets only the path, where CarriedFace sets only the bytes, so each test decides which way
// OpenFaceFile has to take.
plat::text::TFaceSource NamedFace(const std::string& path) {
    plat::text::TFaceSource source;
    source.File = path;
    return source;
}

plat::text::TFaceSource CarriedFace(std::span<const uint8_t> bytes) {
    plat::text::TFaceSource source;
    source.Bytes = bytes;
    return source;
}

TEST(FaceFiles, ACarriedFaceIsReadFromTheProgramsOwnFile) {
    for (const plat::text::TEmbeddedFile& carried : plat::text::EmbeddedFiles()) {
        if (carried.Name == "LICENSE") continue;
        // Only the bytes in memory are handed over, with no path; the file they were mapped from
        // has to be found from them.
        plat::text::TFaceFilePtr file = plat::text::OpenFaceFile(CarriedFace(carried.Bytes));
        ASSERT_TRUE(file) << carried.Name;
        ExpectStreamReads(*file, carried.Bytes);
    }
}

TEST(FaceFiles, ANamedFileIsReadAsItIsAndWhatCannotBeReadSoIsRefused) {
    // Declared before the opened file, so it is destroyed after it and the directory is removed
    // once the file is closed.
    TTempDir dir;
    // The content is a number pattern and no font: opening a face file must not depend on what is
    // in it.
    std::vector<uint8_t> bytes(20000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 3);
    const std::string path = dir / "face.ttf";
    WriteFileBytes(path, bytes);
    plat::text::TFaceFilePtr file = plat::text::OpenFaceFile(NamedFace(path));
    ASSERT_TRUE(file);
    ExpectStreamReads(*file, bytes);
    EXPECT_FALSE(plat::text::OpenFaceFile(NamedFace((dir.Path / "missing.ttf").string())));
    // A directory exists under its path but has no bytes to read, so existing is not enough.
    EXPECT_FALSE(plat::text::OpenFaceFile(NamedFace(dir.Path.string())));
    // Bytes that no file was mapped to are left to be opened from memory.
    plat::text::TFaceSource onTheHeap;
    onTheHeap.Bytes = bytes;
    EXPECT_FALSE(plat::text::OpenFaceFile(onTheHeap));
}

// The same face read from its file and from memory gives the same glyphs.
TEST(FaceFiles, AStreamedFaceDrawsAsTheFaceInMemory) {
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    for (const plat::text::TEmbeddedFile& carried : plat::text::EmbeddedFiles()) {
        if (carried.Name == "LICENSE") continue;
        // The streamed face reads through this object, so it must outlive that face; FT_Done_Face
        // runs before the end of the loop body.
        plat::text::TFaceFilePtr file = plat::text::OpenFaceFile(CarriedFace(carried.Bytes));
        ASSERT_TRUE(file);
        FT_Face streamed = nullptr, inMemory = nullptr;
        ASSERT_EQ(plat::text::OpenStreamedFace(library, *file, 0, &streamed), 0) << carried.Name;
        // FreeType does not copy this memory, so the carried bytes must stay valid until the face
        // is done.
        ASSERT_EQ(FT_New_Memory_Face(library, carried.Bytes.data(), FT_Long(carried.Bytes.size()), 0, &inMemory), 0);
        // A width of 0 means the same as the height, here 15 pixels.
        for (FT_Face face : {streamed, inMemory}) ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 15), 0);
        // These are Unicode values, unlike the Windows-1252 bytes of the drawing tests: the euro
        // sign is 0x20AC here and 0x80 there.
        for (FT_ULong c : {FT_ULong('g'), FT_ULong('W'), FT_ULong(0xE9), FT_ULong(0x20AC)}) {
            std::vector<std::vector<uint8_t>> bitmaps;
            std::vector<FT_Pos> advances;
            for (FT_Face face : {streamed, inMemory}) {
                ASSERT_EQ(FT_Load_Char(face, c, FT_LOAD_RENDER), 0);
                const FT_Bitmap& bitmap = face->glyph->bitmap;
                // Copied out because the next FT_Load_Char on this face reuses its glyph slot. The
                // pitch is the length of a row in bytes, which may exceed the visible width.
                bitmaps.emplace_back(bitmap.buffer, bitmap.buffer + size_t(bitmap.rows) * size_t(bitmap.pitch));
                advances.push_back(face->glyph->advance.x);
            }
            EXPECT_EQ(bitmaps[0], bitmaps[1]) << carried.Name << " " << c;
            EXPECT_EQ(advances[0], advances[1]) << carried.Name << " " << c;
        }
        FT_Done_Face(streamed);
        FT_Done_Face(inMemory);
    }
    FT_Done_FreeType(library);
}

}  // namespace
