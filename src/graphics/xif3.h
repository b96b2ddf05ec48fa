// Pixel images read from the book's image streams, with per-pixel operations.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/Views.h"

class TFile;
class TRecordReader;

// The three sizes that open an image stream.
struct TImageStreamSizes {
    int32_t Length = 0;  // of the compressed pixel block that follows
    int32_t Width = 0;
    int32_t Height = 0;
};

// Reads and checks the sizes at the reader's position: a negative length or
// side, a side over kMaxImageSide, more pixels than kMaxImagePixels or a pixel
// block longer than the bytes left raise TBookError.
TImageStreamSizes ReadImageStreamSizes(TRecordReader& reader);

class TXif : public tview {
public:
    using tview::tview;

    // Reads an image stream (int32 length L, width, height, L bytes of bzip2
    // pixels) and becomes that picture, keeping its storage kind. The sizes
    // are checked before the pixels are allocated, and the pixels are
    // decompressed straight into the image. A damaged stream, or pixels that
    // are not exactly width * height * 4 bytes, raise TBookError.
    void LoadFromStream(TFile& stream);
    // Decompresses a pixel block into the pixel buffer; it must fill it exactly.
    void DecodePixels(const uint8_t* compressed, int32_t length);

    TPixel GetPixel(int32_t x, int32_t y) const;  // 0 outside the image
    void SetPixel(int32_t x, int32_t y, TPixel value);  // nothing outside the image
    void Outline(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TPixel value);
    void Mirror();
};

// Calls run(y, x, count) for each row of the triangle with apex (x0, y0) and
// base row y1 from xl to xr, cut to an area of width x height: the one
// rasterisation of the triangle, whatever it is filled into.
template <typename Run>
void ForEachTriangleRun(int32_t width, int32_t height, int32_t x0, int32_t y0, int32_t xl, int32_t xr, int32_t y1,
                        Run run) {
    if (y1 == y0) return;
    const double rows = double(y1) - double(y0);
    const double dl = (double(xl) - double(x0)) / rows;
    const double dr = (double(xr) - double(x0)) / rows;
    double left = x0;
    double right = x0;
    // Rows below the area give nothing; rows above it still move the edges.
    const int64_t last = std::min<int64_t>(y1, int64_t(height) - 1);
    for (int64_t y = y0; y <= last; ++y) {
        const double start = std::nearbyint(left), count = std::nearbyint(right - left);
        left += dl;
        right += dr;
        if (y < 0 || count <= 0) continue;
        const double first = std::max(start, 0.0);
        const double end = std::min(start + count, double(width));
        if (end <= first) continue;
        const auto x = static_cast<int32_t>(first);
        run(static_cast<int32_t>(y), x, static_cast<int32_t>(end) - x);
    }
}

// Fills the triangle with apex (x0, y0) and base row y1 from xl to xr.
void FillTriangle(tview& image, int32_t x0, int32_t y0, int32_t xl, int32_t xr, int32_t y1, TPixel value);
