// A packed view must give back exactly the pixels it was packed from, with a
// record that names every pixel the window may not show yet.
#include <gtest/gtest.h>

#include <vector>

#include "reader/packedview.h"
#include "support/pixels.h"

namespace {

// Checks a packed view by a round trip: a clean page is built from a small tile, an image painted
// from it is altered, packed against that page and unpacked into another image. The first test
// compares pixels over several patterns of altered columns, plain and mirrored. The second follows
// the record of changed and unpresented pixels, then which clean page a packed view may be used
// with.
constexpr int32_t kWidth = 41, kHeight = 6;

struct TTile : TXif {
    TTile() : TXif(5, 3, false) {
        // The 15 colours all differ, since 7 * x stays below 100, so a tile painted out of place
        // shows up in the comparison.
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) SetPixel(x, y, 0x203040u + uint32_t(7 * x + 100 * y));
    }
};

TEST(PackedPixels, GivesBackThePixelsWhereverTheyDifferFromTheCleanPage) {
    const TTile tile;
    // The third case leaves gaps of 1, 2, 3 and 4 clean columns (4; 6-7; 9-11; 13-16), then two
    // altered columns side by side.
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
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x : c.Columns) image.SetPixel(x, y, 0xAB0000u + uint32_t(x + 50 * y));
            image.SetBase(77);
            image.NoteChanged(0, 0, kWidth - 1, kHeight - 1);
            TPackedPixels packed;
            packed.Pack(image, clean);
            TXif into(kWidth, kHeight, false);
            // A colour found in neither the clean page nor the alterations, so a pixel that
            // unpacking skips fails the comparison.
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
    // Rectangles include both ends. Joining {30, 1, 35, 2}, {2, 3, 4, 4} and this one gives the
    // {2, 0, 35, 4} expected below.
    surface.Record.Unpresented = {10, 0, 11, 0};
    const uint64_t storage = surface.Record.Id;
    packed.UnpackInto(surface, clean);
    EXPECT_EQ(surface.Record.Id, storage) << "the storage keeps its name";
    EXPECT_EQ(surface.Record.Changed, (TPixelRect{30, 1, 35, 2}));
    EXPECT_EQ(surface.Record.Unpresented, (TPixelRect{2, 0, 35, 4})) << "what either changed and what was unpresented";

    surface.SetBase(6);  // on another clean page anything may differ
    packed.UnpackInto(surface, clean);
    EXPECT_EQ(surface.Record.Unpresented, surface.Whole());

    // Same tile and size, hence the same pixels: a fit depends on which build was packed against,
    // not on how it looks.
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

}  // namespace
