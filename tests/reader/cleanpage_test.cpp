// The clean page is painted from the tile into any part of the page; it must
// give the picture of the tile repeated over the whole page, its left half
// mirrored onto the right half when mirrored.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "reader/cleanpage.h"
#include "support/pixels.h"

namespace {

constexpr TPixel kWhite = 0xFFFFFF;

// The whole clean page built the plain way.
std::vector<TPixel> Expected(const TXif* tile, int32_t width, int32_t height, bool mirrored) {
    std::vector<TPixel> pixels(size_t(width) * size_t(height));
    auto tiled = [&](int32_t x, int32_t y) { return tile ? tile->GetPixel(x % tile->Width, y % tile->Height) : kWhite; };
    const int32_t half = width / 2;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const bool onMirror = mirrored && x >= half && x < 2 * half;
            pixels[size_t(y) * size_t(width) + size_t(x)] = onMirror ? tiled(2 * half - 1 - x, y) : tiled(x, y);
        }
    return pixels;
}

TEST(CleanPage, PaintsTheTiledAndMirroredPageInAnyParts) {
    const struct {
        int32_t TileWidth, TileHeight;  // 0: no tile, white
        int32_t Width, Height;
        bool Mirrored;
    } cases[] = {
        {7, 5, 60, 20, true},   {7, 5, 61, 20, true},    {7, 5, 61, 20, false}, {1, 1, 33, 4, true},
        {3, 2, 200, 3, false},  {90, 40, 60, 20, true},  {90, 40, 61, 20, false}, {0, 0, 21, 3, true},
        {128, 128, 96, 30, true}, {1, 9, 1, 5, true},
        // Tiles widened across the whole page, and one too tall for that.
        {1, 1, 700, 3, true},   {5, 3, 701, 4, false},   {7, 100, 300, 120, true},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TXif> tile;
        if (c.TileWidth > 0) {
            tile = std::make_unique<TXif>(c.TileWidth, c.TileHeight, false);
            for (int32_t y = 0; y < c.TileHeight; ++y)
                for (int32_t x = 0; x < c.TileWidth; ++x) tile->SetPixel(x, y, 0x01000000u * uint32_t(x % 3) + 0x10000u * uint32_t(y) + uint32_t(x));
        }
        TCleanPage page;
        page.Build(tile.get(), c.Width, c.Height, c.Mirrored);
        const std::vector<TPixel> expected = Expected(tile.get(), c.Width, c.Height, c.Mirrored);
        // Whole, then in parts across the middle and the edges, as a redraw paints them.
        TXif target(c.Width, c.Height, false);
        target.Clear(0);
        page.PaintTo(target, target.Whole());
        EXPECT_EQ(PixelsOf(target), expected) << c.TileWidth << " x " << c.TileHeight << " on " << c.Width;
        target.Clear(0);
        const int32_t h = c.Width / 2;
        for (const TPixelRect& part : {TPixelRect{-3, -3, h - 2, 1}, TPixelRect{h - 1, 0, h + 1, c.Height},
                                       TPixelRect{h + 2, 0, c.Width + 5, 1}, TPixelRect{0, 2, c.Width - 1, c.Height - 1}})
            page.PaintTo(target, part);
        EXPECT_EQ(PixelsOf(target), expected) << "in parts: " << c.TileWidth << " x " << c.TileHeight << " on " << c.Width;
        for (int32_t y = 0; y < c.Height; ++y)
            for (int32_t x = 0; x < c.Width; ++x)
                ASSERT_EQ(page.PixelAt(x, y), expected[size_t(y) * size_t(c.Width) + size_t(x)]) << x << "," << y;
    }
}

TEST(CleanPage, EachBuildIsANewPicture) {
    TXif tile(2, 2, false);
    tile.Clear(7);
    TCleanPage page;
    EXPECT_EQ(page.Id(), 0u);
    page.Build(&tile, 10, 10, false);
    const uint64_t first = page.Id();
    page.Build(&tile, 10, 10, false);
    EXPECT_NE(page.Id(), 0u);
    EXPECT_NE(page.Id(), first);
    TXif target(10, 10, false);
    target.SetBase(1);
    page.PaintTo(target, {2, 3, 4, 5});
    EXPECT_EQ(target.Record.Changed, (TPixelRect{2, 3, 4, 5})) << "the painted part is noted as changed";
}

}  // namespace
