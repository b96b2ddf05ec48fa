#include "reader/packedview.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace {

// Clean pixels between two differing ones are kept when fewer than this: a
// run costs about as much as that many pixels.
constexpr int32_t kJoinGap = 3;
// Runs closer than this are painted clean as one: a copy of a few clean
// pixels more costs less than another copy.
constexpr int32_t kPaintGap = 16;
// A run's column and length are 16 bits.
constexpr int32_t kWidestPacked = UINT16_MAX;
// Colours beyond this many cannot be told by a 16-bit index.
constexpr size_t kMostColours = size_t(UINT16_MAX) + 1;
constexpr size_t kFirstSlots = 4096;

// Most of a row is the clean page: it is compared a block at a time, with
// one test for the block (which the compiler does in vector registers).
constexpr int32_t kCompareBlock = 16;

bool SameBlock(const TPixel* a, const TPixel* b) {
    TPixel differ = 0;
    for (int32_t i = 0; i < kCompareBlock; ++i) differ |= a[i] ^ b[i];
    return differ == 0;
}

// The first column from x on where the row differs from the clean row, or width.
int32_t FirstDifference(const TPixel* row, const TPixel* clean, int32_t x, int32_t width) {
    while (x + kCompareBlock <= width && SameBlock(row + x, clean + x)) x += kCompareBlock;
    while (x < width && row[x] == clean[x]) ++x;
    return x;
}

// The palette's colours by value: an open-addressed table of palette
// positions, kept at most half full.
class TColourIndex {
public:
    explicit TColourIndex(std::vector<TPixel>& palette) : Palette(palette), Slots(kFirstSlots) {}

    // The colour's position in the palette, which takes it if it is new;
    // false when the palette is full.
    bool Find(TPixel colour, uint16_t& index) {
        for (size_t slot = SlotOf(colour);; slot = (slot + 1) & (Slots.size() - 1)) {
            const uint32_t held = Slots[slot];
            if (held == 0) break;
            if (Palette[held - 1] == colour) {
                index = uint16_t(held - 1);
                return true;
            }
        }
        if (Palette.size() == kMostColours) return false;
        Palette.push_back(colour);
        index = uint16_t(Palette.size() - 1);
        if (Palette.size() * 2 > Slots.size()) Rehash(Slots.size() * 2);
        else Place(uint32_t(Palette.size()));
        return true;
    }

private:
    size_t SlotOf(TPixel colour) const {
        const uint64_t mixed = uint64_t(colour) * 0x9E3779B97F4A7C15u;
        return size_t(mixed >> 32) & (Slots.size() - 1);
    }
    // Slots hold a palette position plus one; 0 is free.
    void Place(uint32_t held) {
        size_t slot = SlotOf(Palette[held - 1]);
        while (Slots[slot] != 0) slot = (slot + 1) & (Slots.size() - 1);
        Slots[slot] = held;
    }
    void Rehash(size_t slots) {
        Slots.assign(slots, 0);
        for (uint32_t held = 1; held <= Palette.size(); ++held) Place(held);
    }

    std::vector<TPixel>& Palette;
    std::vector<uint32_t> Slots;
};

// Four indices at a time: the copy runs at the speed of the palette's loads.
void IndexedCopy(const uint16_t* index, int32_t count, const TPixel* palette, TPixel* to) {
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const TPixel a = palette[index[i]], b = palette[index[i + 1]], c = palette[index[i + 2]],
                     d = palette[index[i + 3]];
        to[i] = a;
        to[i + 1] = b;
        to[i + 2] = c;
        to[i + 3] = d;
    }
    for (; i < count; ++i) to[i] = palette[index[i]];
}

}  // namespace

void TPackedPixels::Pack(const tview& image, const TCleanPage& clean) {
    if (image.Width != clean.Width || image.Height != clean.Height)
        throw std::logic_error("a packed image must be as large as its clean page");
    if (image.Width > kWidestPacked) throw std::logic_error("an image too wide to pack");
    Clear();
    Width = image.Width;
    Height = image.Height;
    const size_t kept = FindRuns(image, clean);
    if (!KeepAsIndices(image, kept)) KeepAsPixels(image, kept);
    Record = image.Record;
    CleanId = clean.Id();
    Packed = true;
}

size_t TPackedPixels::FindRuns(const tview& image, const TCleanPage& clean) {
    std::vector<TPixel> cleanRow(static_cast<size_t>(Width));
    size_t kept = 0;
    RowRuns.reserve(size_t(Height) + 1);
    for (int32_t y = 0; y < Height; ++y) {
        RowRuns.push_back(uint32_t(Runs.size()));
        clean.PaintRow(cleanRow.data(), y, 0, Width - 1);
        const TPixel* row = image.Row(y);
        for (int32_t x = FirstDifference(row, cleanRow.data(), 0, Width); x < Width;
             x = FirstDifference(row, cleanRow.data(), x, Width)) {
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
            Runs.push_back({uint16_t(x), uint16_t(end - x)});
            kept += size_t(end - x);
            x = end;
        }
    }
    RowRuns.push_back(uint32_t(Runs.size()));
    Runs.shrink_to_fit();
    return kept;
}

// The indices are written once their number is known, into storage of just
// that size; a pixel as its left neighbour (inside a glyph, a rule) takes
// that one's index without a lookup.
bool TPackedPixels::KeepAsIndices(const tview& image, size_t kept) {
    Indices.resize(kept);
    TColourIndex colours(Palette);
    uint16_t* to = Indices.data();
    const auto keepRun = [&](const TPixel* from, int32_t count) {
        uint16_t index = 0;
        for (int32_t i = 0; i < count; ++i) {
            if ((i == 0 || from[i] != from[i - 1]) && !colours.Find(from[i], index)) return false;
            *to++ = index;
        }
        return true;
    };
    for (int32_t y = 0; y < Height; ++y)
        for (uint32_t r = RowRuns[size_t(y)]; r < RowRuns[size_t(y) + 1]; ++r)
            if (!keepRun(image.Row(y) + Runs[r].Left, Runs[r].Count)) {
                Indices = {};
                Palette = {};
                return false;
            }
    Palette.shrink_to_fit();
    return true;
}

void TPackedPixels::KeepAsPixels(const tview& image, size_t kept) {
    Kept.resize(kept);
    TPixel* to = Kept.data();
    for (int32_t y = 0; y < Height; ++y)
        for (uint32_t r = RowRuns[size_t(y)]; r < RowRuns[size_t(y) + 1]; ++r) {
            const TRun& run = Runs[r];
            to = std::copy_n(image.Row(y) + run.Left, run.Count, to);
        }
}

bool TPackedPixels::Fits(int32_t width, int32_t height, const TCleanPage& clean) const {
    return Packed && width == Width && height == Height && clean.Id() == CleanId && clean.Width == Width &&
           clean.Height == Height;
}

template <typename PaintClean>
void TPackedPixels::Unpack(tview& image, PaintClean paintClean) const {
    const uint16_t* index = Indices.data();
    const TPixel* kept = Kept.data();
    const TPixel* palette = Palette.data();
    const bool indexed = !Indices.empty();
    for (int32_t y = 0; y < Height; ++y) {
        TPixel* row = image.Row(y);
        paintClean(row, y);
        for (uint32_t r = RowRuns[size_t(y)]; r < RowRuns[size_t(y) + 1]; ++r) {
            const TRun& run = Runs[r];
            TPixel* to = row + run.Left;
            if (indexed) {
                IndexedCopy(index, run.Count, palette, to);
                index += run.Count;
            } else {
                std::copy_n(kept, run.Count, to);
                kept += run.Count;
            }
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
    Palette = {};
    Indices = {};
    Kept = {};
}

size_t TPackedPixels::Bytes() const {
    return RowRuns.capacity() * sizeof(uint32_t) + Runs.capacity() * sizeof(TRun) +
           Palette.capacity() * sizeof(TPixel) + Indices.capacity() * sizeof(uint16_t) + Kept.capacity() * sizeof(TPixel);
}
