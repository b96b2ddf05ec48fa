// One printed page as the print system takes it: a white sheet of the
// printer's dots with the images copied onto it, handed out row by row as
// 8-bit RGB. Pages come in at the printer's resolution and can be large (a
// sheet at 600 dots per inch is 100 MB as RGB), so a page keeps only what its
// images add: each image's rows clipped to the sheet, and a row equal to the
// one above it (an enlarged picture repeats every row) once.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/platform.h"

namespace plat::cups {

inline constexpr int32_t RgbBytes = 3;

class TRasterPage {
public:
    TRasterPage(int32_t width, int32_t height);

    int32_t Width() const { return SheetWidth; }
    int32_t Height() const { return SheetHeight; }
    // Copies the image onto the sheet with its top-left corner at (x, y),
    // clipped; later images cover earlier ones.
    void Place(int64_t x, int64_t y, const TPixelView& image);
    // Row y of the sheet, Width() * RgbBytes bytes of red, green, blue.
    void Row(int32_t y, std::span<uint8_t> rgb) const;

private:
    struct TPlaced {
        int32_t Left = 0, Top = 0, Width = 0;
        std::vector<std::vector<uint8_t>> Rows;  // each different row once, RGB
        std::vector<uint32_t> RowOf;             // for each placed row, its entry in Rows
    };
    int32_t SheetWidth = 0, SheetHeight = 0;
    std::vector<TPlaced> Images;
};

// Dots across a length given in hundredths of millimetres, as the print
// system measures media, at dpi dots per inch; truncated.
int32_t DotsOf(int32_t hundredthsOfMm, int32_t dpi);

// A resolution as IPP states it, in dots per inch or per centimetre, in dots
// per inch (rounded to the nearest).
int32_t DotsPerInch(int32_t value, bool perCentimetre);

}  // namespace plat::cups
