// The book's pictures: one TImageItem per record of the images block, kept in
// the process-wide ImageList in block order (an image's index is its position).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/xif3.h"

class TFile;

class TImageItem {
public:
    // Reads one image record at the stream's position: int32 ascent, byte
    // overhang, then the image stream. A damaged record raises TBookError.
    static std::unique_ptr<TImageItem> Create(TFile& stream);

    std::unique_ptr<TXif> Image;  // plain memory, no drawing context
    int32_t Ascent = 0;
    uint8_t Overhang = 0;
};

extern std::vector<std::unique_ptr<TImageItem>> ImageList;
