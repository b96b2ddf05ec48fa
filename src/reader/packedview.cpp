#include "reader/packedview.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Clean pixels between two differing ones are kept when fewer than this: a
// run costs about as much as that many pixels.
constexpr int32_t kJoinGap = 3;
// Runs closer than this are painted clean as one: a copy of a few clean
// pixels more costs less than another copy.
constexpr int32_t kPaintGap = 16;

}  // namespace

void TPackedPixels::Pack(const tview& image, const TCleanPage& clean) {
    if (image.Width != clean.Width || image.Height != clean.Height)
        throw std::logic_error("a packed image must be as large as its clean page");
    Clear();
    Width = image.Width;
    Height = image.Height;
    std::vector<TPixel> cleanRow(static_cast<size_t>(Width));
    size_t kept = 0;
    RowRuns.reserve(size_t(Height) + 1);
    for (int32_t y = 0; y < Height; ++y) {
        RowRuns.push_back(uint32_t(Runs.size()));
        clean.PaintRow(cleanRow.data(), y, 0, Width - 1);
        const TPixel* row = image.Row(y);
        for (int32_t x = 0; x < Width;) {
            if (row[x] == cleanRow[size_t(x)]) {
                ++x;
                continue;
            }
            // A run ends at the first gap of kJoinGap clean pixels.
            int32_t end = x + 1, gap = 0;
            for (int32_t at = end; at < Width && gap < kJoinGap; ++at) {
                if (row[at] == cleanRow[size_t(at)]) {
                    ++gap;
                } else {
                    gap = 0;
                    end = at + 1;
                }
            }
            Runs.push_back({x, end - x});
            kept += size_t(end - x);
            x = end;
        }
    }
    RowRuns.push_back(uint32_t(Runs.size()));
    Runs.shrink_to_fit();
    // The pixels are copied once their number is known, into storage of just that size.
    Kept.resize(kept);
    TPixel* to = Kept.data();
    for (int32_t y = 0; y < Height; ++y)
        for (uint32_t r = RowRuns[size_t(y)]; r < RowRuns[size_t(y) + 1]; ++r) {
            const TRun& run = Runs[r];
            to = std::copy_n(image.Row(y) + run.Left, run.Count, to);
        }
    Record = image.Record;
    CleanId = clean.Id();
    Packed = true;
}

bool TPackedPixels::Fits(int32_t width, int32_t height, const TCleanPage& clean) const {
    return Packed && width == Width && height == Height && clean.Id() == CleanId && clean.Width == Width &&
           clean.Height == Height;
}

template <typename PaintClean>
void TPackedPixels::Unpack(tview& image, PaintClean paintClean) const {
    const TPixel* kept = Kept.data();
    for (int32_t y = 0; y < Height; ++y) {
        TPixel* row = image.Row(y);
        paintClean(row, y);
        for (uint32_t r = RowRuns[size_t(y)]; r < RowRuns[size_t(y) + 1]; ++r) {
            const TRun& run = Runs[r];
            std::copy_n(kept, run.Count, row + run.Left);
            kept += run.Count;
        }
    }
}

void TPackedPixels::UnpackInto(tview& image, const TCleanPage& clean) const {
    if (!Fits(image.Width, image.Height, clean)) throw std::logic_error("a packed image unpacked into another page");
    Unpack(image, [&](TPixel* row, int32_t y) { clean.PaintRow(row, y, 0, Width - 1); });
    TakeRecord(image);
}

// Outside its runs the image is the clean page already.
void TPackedPixels::UnpackOver(tview& image, const TCleanPage& clean, const TPackedPixels& shown) const {
    if (!Fits(image.Width, image.Height, clean) || !shown.Fits(image.Width, image.Height, clean))
        throw std::logic_error("a packed image unpacked into another page");
    Unpack(image, [&](TPixel* row, int32_t y) { shown.CleanRunsOf(row, y, clean, *this); });
    TakeRecord(image);
}

// Runs close together are painted as one span; a span that one of `cover`'s
// runs holds whole (the frame, the fold line) is left to that run's copy.
void TPackedPixels::CleanRunsOf(TPixel* row, int32_t y, const TCleanPage& clean, const TPackedPixels& cover) const {
    const uint32_t end = RowRuns[size_t(y) + 1];
    uint32_t covering = cover.RowRuns[size_t(y)];
    const uint32_t coverEnd = cover.RowRuns[size_t(y) + 1];
    for (uint32_t r = RowRuns[size_t(y)]; r < end;) {
        const int32_t left = Runs[r].Left;
        int32_t right = Runs[r].Right();
        for (++r; r < end && Runs[r].Left - right <= kPaintGap; ++r) right = Runs[r].Right();
        while (covering < coverEnd && cover.Runs[covering].Right() < right) ++covering;
        const bool covered = covering < coverEnd && cover.Runs[covering].Left <= left;
        if (!covered) clean.PaintRow(row, y, left, right);
    }
}

// On the same clean page both pictures differ from it only where each
// changed; else the unpacking may have changed any pixel.
void TPackedPixels::TakeRecord(tview& image) const {
    const TPixelsRecord before = image.Record;
    const bool sameBase = before.Base != 0 && before.Base == Record.Base;
    image.Record = Record;
    image.Record.Id = before.Id;
    image.Record.Unpresented =
        sameBase ? before.Unpresented.Union(before.Changed).Union(Record.Changed) : image.Whole();
}

void TPackedPixels::Clear() {
    Packed = false;
    RowRuns = {};
    Runs = {};
    Kept = {};
}

size_t TPackedPixels::Bytes() const {
    return RowRuns.capacity() * sizeof(uint32_t) + Runs.capacity() * sizeof(TRun) + Kept.capacity() * sizeof(TPixel);
}
