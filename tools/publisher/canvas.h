// Small procedural drawing on a book image: colour mixing and shapes filled
// with 4 x 4 samples per pixel for smooth edges. The publisher draws its rules
// with it and the books' artwork generator its pictures.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/bookwriter.h"

// A TPixel from red, green and blue.
constexpr uint32_t RgbPixel(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// The colour a fraction t of the way from a to b.
inline uint32_t MixPixels(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
        out |= uint32_t(std::clamp(std::lround(x + (y - x) * t), 0L, 255L)) << shift;
    }
    return out;
}

// Calls blend(x, y, coverage) for every pixel of the bounds (inclusive) that
// the shape inside(x, y) covers, coverage from 4 x 4 samples.
template <class Inside, class Blend>
void Supersample(int32_t left, int32_t top, int32_t right, int32_t bottom, Inside inside, Blend blend) {
    constexpr int kSamples = 4;
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    hits += inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples) ? 1 : 0;
            if (hits) blend(x, y, hits / double(kSamples * kSamples));
        }
}

struct TCanvas {
    TCanvas(int32_t width, int32_t height, uint32_t fill) {
        Image.Width = width;
        Image.Height = height;
        Image.Pixels.assign(size_t(width) * size_t(height), fill);
    }
    uint32_t& At(int32_t x, int32_t y) { return Image.Pixels[size_t(y) * size_t(Image.Width) + size_t(x)]; }
    // Mixes colour into the pixel by coverage 0..1.
    void Blend(int32_t x, int32_t y, uint32_t colour, double coverage) { At(x, y) = MixPixels(At(x, y), colour, coverage); }
    // Fills the shape given by inside(x, y), in pixel coordinates, within the bounds.
    template <class Inside>
    void FillShape(uint32_t colour, Inside inside) {
        Supersample(0, 0, Image.Width - 1, Image.Height - 1, inside,
                    [&](int32_t x, int32_t y, double coverage) { Blend(x, y, colour, coverage); });
    }
    TImageDescription Image;
};
