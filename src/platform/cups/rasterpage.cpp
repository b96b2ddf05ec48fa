/*
 * Collects the images of one printed sheet and composes its rows on demand. Place converts the
 * visible part of an image to RGB and stores it compactly; Row paints white and lays the stored
 * pieces over it in the order they were placed. No full sheet is ever held in memory.
 */
#include "platform/cups/rasterpage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/pixelrows.h"

namespace plat::cups {
namespace {

constexpr int64_t HundredthsOfMmPerInch = 2540;
constexpr double CentimetresPerInch = 2.54;
constexpr uint8_t Paper = 0xFF;

// A buffer pixel is blue, green, red, fourth byte.
void ToRgb(const uint8_t* from, int32_t count, uint8_t* to) {
    for (int32_t i = 0; i < count; ++i, from += 4, to += RgbBytes) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
    }
}

}  // namespace

TRasterPage::TRasterPage(int32_t width, int32_t height) : SheetWidth(std::max(width, 0)), SheetHeight(std::max(height, 0)) {}

void TRasterPage::Place(int64_t x, int64_t y, const TPixelView& image) {
    TPlaced placed;
    std::vector<uint8_t> row;
    // Only the first row's position and width are recorded, so this relies on rows arriving from
    // top to bottom without gaps, all with the same left edge and count.
    ForEachPlacedRow(image, x, y, SheetWidth, SheetHeight, [&](int32_t top, int32_t left, const uint8_t* from, int32_t count) {
        if (placed.RowOf.empty()) placed.Left = left, placed.Top = top, placed.Width = count;
        row.resize(size_t(count) * RgbBytes);
        ToRgb(from, count, row.data());
        // Rows A, A, B are stored as Rows {A, B} with RowOf {0, 0, 1}. Only neighbours are
        // compared, so A, B, A keeps three.
        if (placed.Rows.empty() || placed.Rows.back() != row) placed.Rows.push_back(row);
        placed.RowOf.push_back(uint32_t(placed.Rows.size() - 1));
    });
    if (!placed.RowOf.empty()) Images.push_back(std::move(placed));
}

void TRasterPage::Row(int32_t y, std::span<uint8_t> rgb) const {
    // Fills the whole span, including bytes beyond the sheet's width.
    std::fill(rgb.begin(), rgb.end(), Paper);
    for (const TPlaced& image : Images) {
        const int64_t inImage = int64_t(y) - image.Top;
        if (inImage < 0 || inImage >= int64_t(image.RowOf.size())) continue;
        const std::vector<uint8_t>& row = image.Rows[image.RowOf[size_t(inImage)]];
        const size_t at = size_t(image.Left) * RgbBytes;
        if (at >= rgb.size()) continue;
        std::memcpy(rgb.data() + at, row.data(), std::min(row.size(), rgb.size() - at));
    }
}

int32_t DotsOf(int32_t hundredthsOfMm, int32_t dpi) {
    // Multiplying in 64 bits before dividing keeps precision: 21000 at 600 dots per inch gives
    // 12600000 / 2540 = 4960. Negative lengths give 0.
    return int32_t(std::clamp<int64_t>(int64_t(hundredthsOfMm) * dpi / HundredthsOfMmPerInch, 0, INT32_MAX));
}

int32_t DotsPerInch(int32_t value, bool perCentimetre) {
    if (!perCentimetre) return value;
    return int32_t(std::clamp<double>(std::nearbyint(value * CentimetresPerInch), 0, INT32_MAX));
}

}  // namespace plat::cups
