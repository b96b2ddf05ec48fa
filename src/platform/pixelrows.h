// Rows and clipping of 32-bit bottom-up pixel buffers, shared by every copy in
// the platform layer and the tools (buffer copies, window transfers, text
// drawing, image files): where a rectangle placed at a point lands in a
// buffer is worked out in 64 bits, so positions and sizes anywhere in the
// int32 range clip instead of overflowing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace plat {

// The part of a width x height rectangle placed at (x, y) that lies inside a
// target of targetWidth x targetHeight: where it starts in the target and in
// the rectangle, and its size (empty when nothing lands).
struct TPlacement {
    int32_t TargetLeft = 0, TargetTop = 0;
    int32_t SourceLeft = 0, SourceTop = 0;
    int32_t Width = 0, Height = 0;
    bool Empty() const { return Width <= 0 || Height <= 0; }
};

namespace rows_detail {
struct TAxis {
    int32_t Target = 0, Source = 0, Length = 0;
};
inline TAxis ClipAxis(int64_t at, int64_t length, int64_t targetLength) {
    const int64_t first = std::max<int64_t>(at, 0);
    const int64_t last = std::min<int64_t>(at + std::max<int64_t>(length, 0), std::max<int64_t>(targetLength, 0));
    if (last <= first) return {};
    return {int32_t(first), int32_t(first - at), int32_t(last - first)};
}
}  // namespace rows_detail

inline TPlacement Place(int64_t x, int64_t y, int64_t width, int64_t height, int64_t targetWidth, int64_t targetHeight) {
    const rows_detail::TAxis columns = rows_detail::ClipAxis(x, width, targetWidth);
    const rows_detail::TAxis rows = rows_detail::ClipAxis(y, height, targetHeight);
    if (columns.Length == 0 || rows.Length == 0) return {};
    return {columns.Target, rows.Target, columns.Source, rows.Source, columns.Length, rows.Length};
}

// Bytes from the start of a picture row to the start of the row above it:
// the stride, negative where rows lie top-down in memory; 0 stands for
// bottom-up rows without padding. Signed, so that both layouts address alike.
inline ptrdiff_t RowStep(const TPixelView& view) {
    return view.Stride != 0 ? ptrdiff_t(view.Stride) : ptrdiff_t(std::max(view.Width, 0)) * 4;
}

// The bytes one row takes in memory, padding included, whichever way rows run.
inline size_t RowBytes(const TPixelView& view) {
    const ptrdiff_t step = RowStep(view);
    return size_t(step < 0 ? -step : step);
}

// The first byte of picture row y (0 is the top row) of a bottom-up buffer.
inline uint8_t* BottomUpRow(const TPixelView& view, int32_t y) {
    return view.Pixels + ptrdiff_t(view.Height - 1 - y) * RowStep(view);
}

// The first byte of pixel (x, y) of a bottom-up buffer.
inline uint8_t* BottomUpPixel(const TPixelView& view, int32_t x, int32_t y) {
    return BottomUpRow(view, y) + ptrdiff_t(x) * 4;
}

// For every row of the source placed at (x, y) that lands in a target of
// targetWidth x targetHeight: put(target row, target column, first source
// pixel, pixel count), rows from the top down.
template <typename PutRow>
void ForEachPlacedRow(const TPixelView& source, int64_t x, int64_t y, int32_t targetWidth, int32_t targetHeight,
                      PutRow put) {
    if (!source.Pixels) return;
    const TPlacement at = Place(x, y, source.Width, source.Height, targetWidth, targetHeight);
    for (int32_t row = 0; row < at.Height; ++row)
        put(at.TargetTop + row, at.TargetLeft, BottomUpPixel(source, at.SourceLeft, at.SourceTop + row), at.Width);
}

}  // namespace plat
