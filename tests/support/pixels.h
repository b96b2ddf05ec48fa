// Every pixel of an image, row by row, for comparing images whole.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/ViewAsm.h"

// Any image with Width, Height and GetPixel(x, y).
template <typename TImage>
std::vector<TPixel> PixelsOf(const TImage& image) {
    std::vector<TPixel> pixels;
    pixels.reserve(size_t(image.Width) * size_t(image.Height));
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x) pixels.push_back(image.GetPixel(x, y));
    return pixels;
}
