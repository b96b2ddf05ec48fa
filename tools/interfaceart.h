// The artwork of the reader's built-in pictures, drawn procedurally, and the
// generated source that carries it into the program as bzip2 blocks
// (src/graphics/embedpixels.cpp, written by `leafkit-tool interface-images`).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/embed.h"

struct TInterfaceArt {
    std::string Name;   // the image it becomes, "PrevCornerImage"
    std::string Block;  // its block in the generated source, "PrevCornerBlock"
    int32_t Width = 0;
    int32_t Height = 0;
    TByteOrder Order = TByteOrder::BlueGreenRed;
    std::vector<uint32_t> Pixels;  // 0xAARRGGBB (alpha only in icons), top-down: Pixels[y * Width + x]

    uint32_t At(int32_t x, int32_t y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
    // Width x Height x 3 (or 4) bytes: rows from the top, each pixel in Order.
    std::vector<uint8_t> StoredBytes() const;
};

// All eight pictures in the order the program decodes them, then the program
// icon at its two sizes.
std::vector<TInterfaceArt> DrawInterfaceArt();

// The C++ source that embeds the pictures, each as one bzip2 stream of its
// stored bytes.
std::string InterfaceArtSource(const std::vector<TInterfaceArt>& art);
