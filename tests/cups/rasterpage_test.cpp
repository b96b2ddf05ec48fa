// The printed sheet the CUPS service sends row by row: images placed and
// clipped on white paper, as red, green, blue; and the unit conversions of
// media and resolutions.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/cups/rasterpage.h"

namespace {

using plat::cups::RgbBytes;
using plat::cups::TRasterPage;

// How an image's rows lie in memory: bottom-up or top-down (a negative
// stride, as a desktop's shared images), with padding after each.
struct TRows {
    bool TopDown = false;
    int32_t Padding = 0;
};
const TRows kRowLayouts[] = {{false, 0}, {false, 8}, {true, 0}, {true, 12}};

// A 32-bit image of width x height whose pixel (x, y) is `colour(x, y)`.
class TImage {
public:
    TImage(int32_t width, int32_t height, uint32_t (*colour)(int32_t x, int32_t y), TRows rows = {})
        : Width(width), Height(height), RowBytes(width * 4 + rows.Padding), Rows(rows),
          Bytes(size_t(RowBytes) * size_t(height), 0x55) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const int32_t memoryRow = rows.TopDown ? y : height - 1 - y;
                uint8_t* p = &Bytes[size_t(memoryRow) * size_t(RowBytes) + size_t(x) * 4];
                const uint32_t c = colour(x, y);
                p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16), p[3] = 0xEE;
            }
    }
    plat::TPixelView View() {
        if (!Rows.TopDown) return {Bytes.data(), Width, Height, RowBytes};
        return {Bytes.data() + ptrdiff_t(Height - 1) * RowBytes, Width, Height, -RowBytes};
    }

private:
    int32_t Width, Height, RowBytes;
    TRows Rows;
    std::vector<uint8_t> Bytes;
};

// The sheet as 0xRRGGBB values, row by row.
std::vector<std::vector<uint32_t>> Sheet(const TRasterPage& page) {
    std::vector<std::vector<uint32_t>> rows;
    std::vector<uint8_t> rgb(size_t(page.Width()) * RgbBytes);
    for (int32_t y = 0; y < page.Height(); ++y) {
        page.Row(y, rgb);
        std::vector<uint32_t> row;
        for (size_t i = 0; i < rgb.size(); i += RgbBytes) row.push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
        rows.push_back(row);
    }
    return rows;
}

constexpr uint32_t W = 0xFFFFFF;

uint32_t Gradient(int32_t x, int32_t y) { return 0x102030u + uint32_t(x) + (uint32_t(y) << 8); }
uint32_t Blue(int32_t, int32_t) { return 0x0000FFu; }

TEST(RasterPage, ImagesArePlacedClippedAndLaterOnesCoverEarlierOnesOnWhitePaper) {
    for (const TRows rows : kRowLayouts) {
        SCOPED_TRACE(testing::Message() << (rows.TopDown ? "top-down" : "bottom-up") << ", padded by " << rows.Padding);
        TRasterPage page(5, 4);
        TImage gradient(3, 2, Gradient, rows);
        TImage blue(2, 3, Blue, rows);
        page.Place(1, 1, gradient.View());
        page.Place(4, -1, blue.View());  // only its left column's lower two pixels land
        page.Place(-7, 0, gradient.View());  // wholly outside
        const std::vector<std::vector<uint32_t>> expected = {
            {W, W, W, W, 0x0000FF},
            {W, 0x102030, 0x102031, 0x102032, 0x0000FF},
            {W, 0x102130, 0x102131, 0x102132, W},
            {W, W, W, W, W},
        };
        EXPECT_EQ(Sheet(page), expected);
    }
}

TEST(RasterPage, AnEnlargedImageWithRepeatedRowsComesOutWhole) {
    TRasterPage page(2, 6);
    TImage rows(2, 6, [](int32_t, int32_t y) { return uint32_t(y / 3); });
    page.Place(0, 0, rows.View());
    const std::vector<std::vector<uint32_t>> expected = {{0, 0}, {0, 0}, {0, 0}, {1, 1}, {1, 1}, {1, 1}};
    EXPECT_EQ(Sheet(page), expected);
}

TEST(RasterPage, MediaAndResolutionsInDots) {
    EXPECT_EQ(plat::cups::DotsOf(21000, 300), 2480) << "A4's width";
    EXPECT_EQ(plat::cups::DotsOf(29700, 300), 3507);
    EXPECT_EQ(plat::cups::DotsOf(635, 600), 150) << "a quarter-inch margin";
    EXPECT_EQ(plat::cups::DotsOf(-5, 600), 0);
    EXPECT_EQ(plat::cups::DotsPerInch(600, false), 600);
    EXPECT_EQ(plat::cups::DotsPerInch(118, true), 300);
}

}  // namespace
