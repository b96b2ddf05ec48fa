// A page image kept as the pixels where it differs from its clean page: the
// text, pictures, frame and page numbers of a view are a small part of it, so
// a view kept for a later turn costs that part rather than a whole image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/Views.h"
#include "reader/cleanpage.h"

class TPackedPixels {
public:
    // Keeps the image, which is as large as the clean page, with its record.
    void Pack(const tview& image, const TCleanPage& clean);
    // Gives the image, as large as the packed one, the packed pixels and record
    // back; only with the clean page it was packed against. The record keeps
    // the image's storage name, and what it had not presented yet takes in
    // every pixel the unpacking may have changed.
    void UnpackInto(tview& image, const TCleanPage& clean) const;
    bool Empty() const { return !Packed; }
    // Whether Unpack can give the image back into images of that size.
    bool Fits(int32_t width, int32_t height, const TCleanPage& clean) const;
    void Clear();
    size_t Bytes() const;

private:
    // A run of pixels of one row that are kept as they are.
    struct TRun {
        int32_t Left = 0, Count = 0;
    };

    bool Packed = false;
    uint64_t CleanId = 0;
    int32_t Width = 0, Height = 0;
    TPixelsRecord Record;
    std::vector<uint32_t> RowRuns;  // row y's runs are RowRuns[y] to RowRuns[y + 1]
    std::vector<TRun> Runs;
    std::vector<TPixel> Kept;       // the runs' pixels, one after the other
};
