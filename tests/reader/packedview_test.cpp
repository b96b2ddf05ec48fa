// A packed view must give back exactly the pixels it was packed from, with a
// record that names every pixel the window may not show yet.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "reader/packedview.h"
#include "support/pixels.h"

namespace {

// Checks packing by round trips: a clean page is built from a tile, an image is painted from it
// and altered, packed against that page and unpacked again, and then pixels and record are
// compared. Packing and unpacking must use the same clean page, so one page serves both.
// UnpackInto may be given a target holding anything. UnpackOver also takes the packed form of the
// view the target shows, and its results are held against those of UnpackInto.
constexpr int32_t kWidth = 41, kHeight = 6;

// Gives all 15 pixels a colour of their own (offsets 0 to 28, 100 to 128 and 200 to 228 by row),
// so a clean pixel restored from the wrong place in the tile shows up in the comparison. The test
// width of 41 is no multiple of the tile's 5.
struct TTile : TXif {
    TTile() : TXif(5, 3, false) {
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) SetPixel(x, y, 0x203040u + uint32_t(7 * x + 100 * y));
    }
};

TEST(PackedPixels, GivesBackThePixelsWhereverTheyDifferFromTheCleanPage) {
    const TTile tile;
    const struct {
        const char* What;
        std::vector<int32_t> Columns;  // differing columns of every row
    } cases[] = {
        {"none", {}},
        {"the first and the last column", {0, kWidth - 1}},
        {"gaps of one to four clean pixels", {3, 5, 8, 12, 17, 18}},
        {"a whole row", [] { std::vector<int32_t> all; for (int32_t x = 0; x < kWidth; ++x) all.push_back(x); return all; }()},
        {"across the mirrored half's start", {19, 20, 21}},
    };
    for (bool mirrored : {false, true}) {
        TCleanPage clean;
        clean.Build(&tile, kWidth, kHeight, mirrored);
        for (const auto& c : cases) {
            TXif image(kWidth, kHeight, false);
            clean.PaintTo(image, image.Whole());
            // The row step of 50 exceeds the largest column, 40, so no two altered pixels share a
            // colour, and none has a tile colour: a pixel put back in the wrong column or row
            // cannot pass unnoticed.
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x : c.Columns) image.SetPixel(x, y, 0xAB0000u + uint32_t(x + 50 * y));
            image.SetBase(77);
            image.NoteChanged(0, 0, kWidth - 1, kHeight - 1);
            TPackedPixels packed;
            packed.Pack(image, clean);
            TXif into(kWidth, kHeight, false);
            // A colour found neither in the tile nor among the altered pixels, so a pixel the
            // unpacking fails to write stays visible.
            into.Clear(0x123456);
            packed.UnpackInto(into, clean);
            EXPECT_EQ(PixelsOf(into), PixelsOf(image)) << c.What << (mirrored ? ", mirrored" : "");
            EXPECT_EQ(into.Record.Base, 77u);
        }
    }
}

TEST(PackedPixels, TheRecordNamesEveryPixelTheUnpackingMayHaveChanged) {
    const TTile tile;
    TCleanPage clean;
    clean.Build(&tile, kWidth, kHeight, false);
    TXif view(kWidth, kHeight, false), surface(kWidth, kHeight, false);
    clean.PaintTo(view, view.Whole());
    view.SetBase(5);
    view.FillRect(30, 1, 35, 2, 1);
    TPackedPixels packed;
    packed.Pack(view, clean);

    clean.PaintTo(surface, surface.Whole());
    surface.SetBase(5);
    surface.FillRect(2, 3, 4, 4, 2);
    // Lies outside both filled rectangles, so the union expected below can reach row 0 only if the
    // earlier unpresented area is kept.
    surface.Record.Unpresented = {10, 0, 11, 0};
    const uint64_t storage = surface.Record.Id;
    packed.UnpackInto(surface, clean);
    EXPECT_EQ(surface.Record.Id, storage) << "the storage keeps its name";
    EXPECT_EQ(surface.Record.Changed, (TPixelRect{30, 1, 35, 2}));
    // The union of columns 30 to 35 in rows 1 to 2 (packed view), 2 to 4 in rows 3 to 4 (surface)
    // and 10 to 11 in row 0 (already unpresented): left 2, top 0, right 35, bottom 4.
    EXPECT_EQ(surface.Record.Unpresented, (TPixelRect{2, 0, 35, 4})) << "what either changed and what was unpresented";

    surface.SetBase(6);  // on another clean page anything may differ
    packed.UnpackInto(surface, clean);
    EXPECT_EQ(surface.Record.Unpresented, surface.Whole());

    // Built from the same tile and sizes, so it has equal content; it must still be refused,
    // because the match is to one build of the page and not to its pixels.
    TCleanPage rebuilt;
    rebuilt.Build(&tile, kWidth, kHeight, false);
    EXPECT_TRUE(packed.Fits(kWidth, kHeight, clean));
    EXPECT_FALSE(packed.Fits(kWidth, kHeight, rebuilt)) << "only with the clean page it was packed against";
    EXPECT_FALSE(packed.Fits(kWidth + 1, kHeight, clean));
    EXPECT_THROW(packed.UnpackInto(surface, rebuilt), std::logic_error);
    packed.Clear();
    EXPECT_TRUE(packed.Empty());
    EXPECT_FALSE(packed.Fits(kWidth, kHeight, clean));
}

// Two views on one clean page, each drawn as rectangles of its own colour.
struct TDrawnView {
    const char* What;
    std::vector<TPixelRect> Parts;
};

void Draw(TXif& image, const TCleanPage& clean, const std::vector<TPixelRect>& parts, TPixel colour) {
    clean.PaintTo(image, image.Whole());
    // Set after the clean page is painted and before the rectangles, so that the record's changed
    // area covers the rectangles alone.
    image.SetBase(5);
    for (const TPixelRect& part : parts) image.FillRect(part.Left, part.Top, part.Right, part.Bottom, colour);
}

TEST(PackedPixels, UnpackedOverTheViewShownItGivesWhatUnpackingIntoAnyImageGives) {
    const TTile tile;
    const TDrawnView views[] = {
        {"nothing", {}},
        {"the frame's columns", {{0, 0, 0, kHeight - 1}, {kWidth - 1, 0, kWidth - 1, kHeight - 1}}},
        {"the frame and text between", {{0, 0, 0, kHeight - 1}, {kWidth - 1, 0, kWidth - 1, kHeight - 1}, {4, 1, 9, 2}, {12, 1, 30, 1}}},
        {"runs closer than a copy apart", {{3, 0, 4, kHeight - 1}, {8, 0, 8, kHeight - 1}, {30, 2, 31, 3}}},
        {"a whole row", {{0, 3, kWidth - 1, 3}}},
        {"a block over the mirrored half's start", {{15, 1, 25, 4}}},
    };
    for (bool mirrored : {false, true}) {
        TCleanPage clean;
        clean.Build(&tile, kWidth, kHeight, mirrored);
        // Takes every ordered pair, each view over itself included: 6 times 6 pairs, plain and
        // mirrored, make 72 cases.
        for (const TDrawnView& shown : views)
            for (const TDrawnView& next : views) {
                SCOPED_TRACE(std::string(next.What) + " over " + shown.What + (mirrored ? ", mirrored" : ""));
                TXif surface(kWidth, kHeight, false), wanted(kWidth, kHeight, false);
                Draw(surface, clean, shown.Parts, 0xAA0000);
                Draw(wanted, clean, next.Parts, 0x00BB00);
                TPackedPixels shownPacked, nextPacked;
                shownPacked.Pack(surface, clean);
                nextPacked.Pack(wanted, clean);
                // Emptied so that what is unpresented afterwards comes from the unpacking alone.
                surface.Record.Unpresented = {};
                TXif elsewhere(kWidth, kHeight, false);
                // Copied before UnpackOver alters the surface's record, so both ways of unpacking
                // start from the same record. The pixels here don't match that record, which
                // UnpackInto must not depend on.
                elsewhere.Record = surface.Record;
                nextPacked.UnpackInto(elsewhere, clean);
                const uint64_t storage = surface.Record.Id;
                nextPacked.UnpackOver(surface, clean, shownPacked);
                EXPECT_EQ(PixelsOf(surface), PixelsOf(wanted));
                EXPECT_EQ(surface.Record.Id, storage);
                EXPECT_EQ(surface.Record.Base, 5u);
                EXPECT_EQ(surface.Record.Changed, wanted.Record.Changed);
                EXPECT_EQ(surface.Record.Unpresented, elsewhere.Record.Unpresented);
            }
    }
}

TEST(PackedPixels, UnpacksOverOnlyAViewPackedAgainstTheSameCleanPage) {
    const TTile tile;
    TCleanPage clean, rebuilt;
    clean.Build(&tile, kWidth, kHeight, false);
    rebuilt.Build(&tile, kWidth, kHeight, false);
    TXif image(kWidth, kHeight, false);
    Draw(image, clean, {{2, 2, 5, 3}}, 1);
    TPackedPixels packed, other;
    packed.Pack(image, clean);
    // The same image packed against the other build, so the clean page is the only thing that can
    // cause the refusal.
    other.Pack(image, rebuilt);
    EXPECT_THROW(packed.UnpackOver(image, clean, other), std::logic_error);
    // An emptied view belongs to no clean page, so it is refused too.
    other.Clear();
    EXPECT_THROW(packed.UnpackOver(image, clean, other), std::logic_error);
}

// A view's pixels are kept as indices into their colours, two bytes each,
// unless the colours are more than an index can tell.
TEST(PackedPixels, KeepsAViewOfFewOrOfCountlessColoursExactly) {
    const TTile tile;
    constexpr int32_t width = 400, height = 200;  // more pixels than 16-bit indices tell apart
    TCleanPage clean;
    clean.Build(&tile, width, height, false);
    // With 3 colours the indices suffice; with 80000, one for each pixel, they run past the 65536
    // values of 16 bits.
    for (const uint32_t colours : {3u, uint32_t(width * height)}) {
        SCOPED_TRACE(colours);
        TXif image(width, height, false);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                image.SetPixel(x, y, 0xF00000u + (uint32_t(x) + uint32_t(width * y)) % colours);
        TPackedPixels packed;
        packed.Pack(image, clean);
        TXif into(width, height, false);
        packed.UnpackInto(into, clean);
        EXPECT_EQ(PixelsOf(into), PixelsOf(image));
        const size_t pixels = size_t(width) * size_t(height);
        // For 3 colours, two bytes for each of 80000 pixels make 160000, under the limit of 240000
        // with room for the colours and run data. With a colour for each pixel, no less than whole
        // pixels will do.
        if (colours < 256)
            EXPECT_LT(packed.Bytes(), pixels * 3);
        else
            EXPECT_GE(packed.Bytes(), pixels * sizeof(TPixel));
    }
}

}  // namespace
