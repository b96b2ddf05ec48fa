#include "graphics/Views.h"

#include <algorithm>
#include <climits>
#include <new>
#include <stdexcept>

namespace {

// Buffers start on a 32-byte boundary, which suits the vector run routines.
constexpr size_t kBufferAlignment = 32;

// One axis of a copy: destination start, source start and length, after the
// destination's right/bottom clip and then clipping against every edge of both
// images. 64-bit so that no sum of book values can overflow.
struct TSpan {
    int64_t Destination = 0;
    int64_t Source = 0;
    int64_t Length = 0;
};

// With d = -3, s = 2, length = 10 and sizes 5 and 20, the first cut gives 8, skipping 3 moves the
// starts to 0 and 5, and 5 pixels remain. Without overlap the length comes out 0 or negative,
// which Empty() catches.
TSpan ClipSpan(int64_t d, int64_t s, int64_t length, int64_t destinationSize, int64_t sourceSize) {
    length = std::min(length, destinationSize - d);
    const int64_t before = std::max({int64_t(0), -d, -s});
    d += before;
    s += before;
    length -= before;
    length = std::min({length, destinationSize - d, sourceSize - s});
    return {d, s, length};
}

struct TClippedRect {
    TSpan Columns;
    TSpan Rows;
    bool Empty() const { return Columns.Length <= 0 || Rows.Length <= 0; }
};

TClippedRect ClipCopy(const tview& source, const tview& destination, int32_t dx, int32_t dy, int32_t w, int32_t h,
                      int32_t sx, int32_t sy) {
    return {ClipSpan(dx, sx, w, destination.Width, source.Width), ClipSpan(dy, sy, h, destination.Height, source.Height)};
}

// Calls run(source row, destination row, pixels per row) for every row of the
// clipped rectangle, top row first. Rows as wide as both images lie back to back
// in both buffers and go as one run.
template <typename Run>
void ForEachRow(const tview& source, tview& destination, const TClippedRect& clip, Run run) {
    if (clip.Empty()) return;
    destination.NoteChanged(clip.Columns.Destination, clip.Rows.Destination,
                            clip.Columns.Destination + clip.Columns.Length - 1, clip.Rows.Destination + clip.Rows.Length - 1);
    const auto n = static_cast<int32_t>(clip.Columns.Length);
    const auto rows = static_cast<int32_t>(clip.Rows.Length);
    const auto sourceTop = static_cast<int32_t>(clip.Rows.Source);
    const auto destinationTop = static_cast<int32_t>(clip.Rows.Destination);
    if (n == source.Width && n == destination.Width && source.Contiguous() && destination.Contiguous()) {
        // Rows are bottom-up, so the rectangle's last row has the lowest address and starts the
        // run. Full width in both images means both start columns are 0, so no offset is added.
        run(source.Row(sourceTop + rows - 1), destination.Row(destinationTop + rows - 1), n * rows);
        return;
    }
    for (int32_t r = 0; r < rows; ++r)
        run(source.Row(sourceTop + r) + clip.Columns.Source, destination.Row(destinationTop + r) + clip.Columns.Destination,
            n);
}

// Starts at 1, so 0 remains the Id of an image that never had storage.
uint64_t NextStorageId = 1;

}  // namespace

// An empty operand must be passed over: combining the corners of the default {0, 0, -1, -1} with
// {5, 5, 9, 9} would give {0, 0, 9, 9}.
TPixelRect TPixelRect::Union(const TPixelRect& other) const {
    if (Empty()) return other;
    if (other.Empty()) return *this;
    return {std::min(Left, other.Left), std::min(Top, other.Top), std::max(Right, other.Right),
            std::max(Bottom, other.Bottom)};
}

tview::tview(int32_t width, int32_t height, bool withDC) { Allocate(width, height, withDC); }

tview::~tview() { Release(); }

// Memory from aligned new[] has to go back through the aligned delete[] with the same alignment,
// which unique_ptr's default deleter would not do.
void tview::TAlignedDelete::operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t(kBufferAlignment)); }

// Device-backed storage comes from the platform with its context (a bitmap
// that the system's text drawing can reach); plain storage is our own.
void tview::Allocate(int32_t width, int32_t height, bool withDC) {
    // The old pixels go before the size is checked, so a refused size leaves an image of 0 by 0.
    if (Pixels) Release();
    width = std::max(width, 0);
    // With a height of 0 the product tested below is 0 whatever the width, so the width is tested
    // alone too: Stride still takes width * 4.
    height = std::max(height, 0);
    // Byte counts, strides and pixel counts of every image fit in 32 bits.
    if (width > INT32_MAX / 4 || int64_t(width) * height > INT32_MAX / 4) throw std::length_error("image too large");
    if (withDC) {
        Buffer = plat::CreatePixelBuffer(width, height);
        if (!Buffer.View.Pixels) throw std::bad_alloc();
        Pixels = Buffer.View.Pixels;
        Stride = Buffer.View.Stride;
        DC = std::make_unique<plat::TDeviceContext>(Buffer.Context);
    } else {
        // Never empty, so that an image of size 0 still has storage of its kind.
        const auto size = static_cast<size_t>(std::max<int64_t>(int64_t(width) * height * 4, 4));
        Storage.reset(static_cast<uint8_t*>(::operator new[](size, std::align_val_t(kBufferAlignment))));
        Pixels = Storage.get();
        Stride = width * 4;
    }
    Width = width;
    Height = height;
    Cursor = Pixels;
    // Whole() reads the new Width and Height, so this comes after them. Fresh pixels match no base
    // and were never presented, hence both rectangles cover everything.
    Record = {NextStorageId++, 0, Whole(), Whole()};
}

void tview::Release() {
    DC.reset();
    if (Buffer.View.Pixels) plat::DeletePixelBuffer(Buffer);
    // Emptying Buffer keeps a second Release(), such as the destructor's, from deleting it twice.
    Buffer = plat::TPixelBuffer{};
    Storage.reset();
    Pixels = nullptr;
    Cursor = nullptr;
    Width = 0;
    Height = 0;
    Stride = 0;
}

// Each record is one bounding rectangle, so noting (0, 0) and (99, 99) in a 100 by 100 image marks
// all of it.
void tview::NoteChanged(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    const TPixelRect part{int32_t(std::max<int64_t>(left, 0)), int32_t(std::max<int64_t>(top, 0)),
                          int32_t(std::min<int64_t>(right, Width - 1)), int32_t(std::min<int64_t>(bottom, Height - 1))};
    if (part.Empty()) return;
    Record.Changed = Record.Changed.Union(part);
    Record.Unpresented = Record.Unpresented.Union(part);
}

// Unpresented stays, since matching a base says nothing about what the window shows.
void tview::SetBase(uint64_t base) {
    Record.Base = base;
    Record.Changed = {};
}

void tview::SetCursor(int32_t x, int32_t y) { Cursor = Pixels + (int64_t(Height) - 1 - y) * Stride + int64_t(4) * x; }

void tview::NextRow() { Cursor -= Stride; }

TPixel* tview::Row(int32_t y) const {
    return reinterpret_cast<TPixel*>(Pixels + (int64_t(Height) - 1 - y) * Stride);
}

void tview::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TPixel value) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, Width - 1);
    y2 = std::min(y2, Height - 1);
    // Corners are not put in order: swapped ones, like a rectangle off the image, end here with
    // nothing noted.
    if (x2 < x1 || y2 < y1) return;
    NoteChanged(x1, y1, x2, y2);
    if (x2 - x1 + 1 == Width && Contiguous()) {  // whole rows lie back to back
        FillRun(value, Row(y2), Width * (y2 - y1 + 1));
        return;
    }
    SetCursor(x1, y1);
    for (int32_t y = y1; y <= y2; ++y) {
        FillRun(value, reinterpret_cast<TPixel*>(Cursor), x2 - x1 + 1);
        NextRow();
    }
}

void tview::Clear(TPixel value) { FillRect(0, 0, Width - 1, Height - 1, value); }

void tview::GrabFrom(const tview& source, int32_t x, int32_t y) { source.CopyRect(*this, 0, 0, Width, Height, x, y); }

void tview::CopyRect(tview& destination, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy) const {
    ForEachRow(*this, destination, ClipCopy(*this, destination, dx, dy, w, h, sx, sy), CopyRun);
}

void tview::DrawOnto(tview& destination, int32_t dx, int32_t dy) const {
    CopyRect(destination, dx, dy, Width, Height, 0, 0);
}

void tview::KeyedCopyRect(tview& destination, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy,
                          TPixel key) const {
    ForEachRow(*this, destination, ClipCopy(*this, destination, dx, dy, w, h, sx, sy),
               [key](const TPixel* s, TPixel* d, int32_t n) { KeyedCopyRun(s, d, n, key); });
}

void tview::KeyedDrawOnto(tview& destination, int32_t dx, int32_t dy, TPixel key) const {
    KeyedCopyRect(destination, dx, dy, Width, Height, 0, 0, key);
}

void tview::BlendRect(tview& destination, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy,
                      TPixel key, uint8_t transparency) const {
    // The formula at 255 would still change pixels: 200 under a source byte of 0 becomes 200 * 255
    // / 256 = 199.
    if (transparency == 255) return;
    // At 0 the formula yields the source colour, so a keyed copy does; unlike BlendRun it replaces
    // the fourth byte too.
    if (transparency == 0) {
        KeyedCopyRect(destination, dx, dy, w, h, sx, sy, key);
        return;
    }
    ForEachRow(*this, destination, ClipCopy(*this, destination, dx, dy, w, h, sx, sy),
               [key, transparency](const TPixel* s, TPixel* d, int32_t n) { BlendRun(s, d, n, transparency, key); });
}

void tview::BlendOnto(tview& destination, int32_t dx, int32_t dy, TPixel key, uint8_t transparency) const {
    BlendRect(destination, dx, dy, Width, Height, 0, 0, key, transparency);
}

void tview::DrawToDC(plat::TDeviceContext dc, int32_t x, int32_t y) const { plat::CopyToContext(dc, x, y, View()); }

// A part of a bottom-up image is a view of its own: its bottom row's first
// pixel, its size and the image's stride.
void tview::DrawPartToDC(plat::TDeviceContext dc, int32_t x, int32_t y, const TPixelRect& part) const {
    const TPixelRect clipped{std::max(part.Left, 0), std::max(part.Top, 0), std::min(part.Right, Width - 1),
                             std::min(part.Bottom, Height - 1)};
    if (clipped.Empty()) return;
    const plat::TPixelView view{reinterpret_cast<uint8_t*>(Row(clipped.Bottom) + clipped.Left),
                                clipped.Right - clipped.Left + 1, clipped.Bottom - clipped.Top + 1, Stride};
    auto place = [](int64_t at) { return int32_t(std::clamp<int64_t>(at, INT32_MIN, INT32_MAX)); };
    // Adding the clipped corner, not the one passed, keeps the visible part in its place. The
    // 64-bit sums are clamped because x and y may be near the int32 limits.
    plat::CopyToContext(dc, place(int64_t(x) + clipped.Left), place(int64_t(y) + clipped.Top), view);
}
