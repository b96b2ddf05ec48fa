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
    // overhang, then the image stream, whose sizes are checked here and whose
    // pixels are kept compressed. A damaged record raises TBookError.
    static std::unique_ptr<TImageItem> Create(TFile& stream);

    // The picture, decompressed when it is asked for and not held (plain
    // memory, no drawing context). Pixels that do not decompress to exactly
    // its size raise TBookError, at this call and at every later one, with the
    // offset in the images block that reading them at once would have given.
    const TXif& Picture() const;
    // Lets go of the decompressed picture, which the next Picture() decodes
    // again from the stream, to the same pixels.
    void ReleasePicture() { Decoded.reset(); }
    bool PictureHeld() const { return Decoded != nullptr; }
    int32_t Width() const { return Sizes.Width; }
    int32_t Height() const { return Sizes.Height; }

    int32_t Ascent = 0;
    uint8_t Overhang = 0;

private:
    TImageStreamSizes Sizes;
    int64_t StreamAt = 0;  // where the image stream starts in the images block
    std::vector<uint8_t> Stream;  // the image stream as stored
    mutable std::unique_ptr<TXif> Decoded;
};

extern std::vector<std::unique_ptr<TImageItem>> ImageList;
