// PNG files of page images: 8-bit RGB, rows top-down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

// Writes a 32-bit image (rows bottom-up, as the platform stores them) as an
// 8-bit RGB PNG. A failure raises std::runtime_error naming the file.
void WritePng(const std::string& path, const plat::TPixelView& image);

// Writes 8-bit pixels given as bytes red, green, blue and alpha,
// rows top-down. A failure raises std::runtime_error naming the file.
void WritePngRgba(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgba);

struct TPngImage {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint32_t> Pixels;  // 0x00RRGGBB, top-down: Pixels[y * Width + x]
    uint32_t At(int32_t x, int32_t y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
};

// Reads any PNG as 8-bit RGB. A failure raises std::runtime_error.
TPngImage ReadPng(const std::string& path);
