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
    // The same into an image whose pixels are now exactly `shown`'s, packed
    // against the same clean page: only where either differs from it is
    // written.
    void UnpackOver(tview& image, const TCleanPage& clean, const TPackedPixels& shown) const;
    bool Empty() const { return !Packed; }
    // Whether Unpack can give the image back into images of that size.
    bool Fits(int32_t width, int32_t height, const TCleanPage& clean) const;
    void Clear();
    size_t Bytes() const;

private:
    // A run of pixels of one row that are kept as they are. A view is at most
    // two pages of kMaxPageSide wide, well within the 16 bits.
    struct TRun {
        uint16_t Left = 0, Count = 0;
        int32_t Right() const { return int32_t(Left) + int32_t(Count) - 1; }
    };

    // Finds the runs of every row and returns how many pixels they hold.
    size_t FindRuns(const tview& image, const TCleanPage& clean);
    // Keeps the runs' pixels as indices into a palette of their colours (the
    // text's shades over the page are a few thousand), else as they are.
    bool KeepAsIndices(const tview& image, size_t kept);
    void KeepAsPixels(const tview& image, size_t kept);
    // Unpacks row by row: paintClean(row, y) first gives the row the clean
    // page wherever the kept runs do not cover and it may differ from it.
    template <typename PaintClean>
    void Unpack(tview& image, PaintClean paintClean) const;
    void TakeRecord(tview& image) const;
    // Paints the clean page over this view's runs of row y, save where
    // `cover`'s runs of that row will be copied, which are sorted as well.
    void CleanRunsOf(TPixel* row, int32_t y, const TCleanPage& clean, const TPackedPixels& cover) const;

    bool Packed = false;
    uint64_t CleanId = 0;
    int32_t Width = 0, Height = 0;
    TPixelsRecord Record;
    std::vector<uint32_t> RowRuns;  // row y's runs are RowRuns[y] to RowRuns[y + 1]
    std::vector<TRun> Runs;
    // The runs' pixels, one after the other: as indices into Palette, or, when
    // the colours are too many for 16-bit indices, in Kept as they are.
    std::vector<TPixel> Palette;
    std::vector<uint16_t> Indices;
    std::vector<TPixel> Kept;
};
