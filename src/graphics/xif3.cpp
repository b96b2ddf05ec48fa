/*
 * Turns a stored bzip2 pixel block into an image and offers simple pixel operations on it. Loading
 * from a stream checks the three sizes, allocates the image, then decompresses; a caller that
 * already holds the block and a sized image uses DecodePixels instead. Both decoding paths share
 * one helper, which demands exactly four bytes per pixel. Operations that write pixels also report
 * the touched area through NoteChanged or its kin, so new writing code must do the same.
 */
#include "graphics/xif3.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/BZip2.h"
#include "base/BookLimits.h"
#include "base/BookError.h"
#include "base/Records.h"

namespace {

constexpr const char* kStreamSection = "image stream";
constexpr const char* kBlockSection = "pixel block";
// Turns an offset within the compressed block into a stream position when an error is passed on.
constexpr int64_t kSizesBytes = 12;  // length, width, height

std::string SizeText(int32_t width, int32_t height) { return std::to_string(width) + " x " + std::to_string(height); }

}  // namespace

// The checks run from cheap to dependent: signs first, then sides, then the product, so later
// tests can rely on non-negative values. Errors about the size point at start + 4, where the width
// lies after the four-byte length. A zero side passes.
TImageStreamSizes ReadImageStreamSizes(TRecordReader& reader) {
    const int64_t start = reader.Position();
    TImageStreamSizes sizes;
    sizes.Length = reader.Int32("pixel block length");
    sizes.Width = reader.Int32("width");
    sizes.Height = reader.Int32("height");
    const int32_t width = sizes.Width, height = sizes.Height;
    if (sizes.Length < 0) reader.FailAt(start, "negative pixel block length " + std::to_string(sizes.Length));
    if (width < 0 || height < 0) reader.FailAt(start + 4, "negative size " + SizeText(width, height));
    if (width > kMaxImageSide || height > kMaxImageSide)
        reader.FailAt(start + 4, "size " + SizeText(width, height) + " has a side over the limit of " +
                                     std::to_string(kMaxImageSide) + " pixels");
    // Widened before multiplying, since the product of two int32 sides may not fit in 32 bits.
    if (int64_t(width) * height > kMaxImagePixels)
        reader.FailAt(start + 4, "size " + SizeText(width, height) + " is more than the limit of " +
                                     std::to_string(kMaxImagePixels) + " pixels");
    if (sizes.Length > reader.Remaining())
        reader.FailAt(start, "pixel block length " + std::to_string(sizes.Length) + " but " +
                                 std::to_string(reader.Remaining()) + " bytes left");
    return sizes;
}

namespace {

// The error offset is `length`, the end of the compressed block, because a wrong total is known
// only once all of it has been read.
void ExpectWholeImage(int64_t produced, int32_t length, int32_t width, int32_t height) {
    if (produced != int64_t(width) * height * 4)
        throw TBookError(kBlockSection, length,
                         "pixels take " + std::to_string(produced) + " bytes, not " + SizeText(width, height) + " x 4");
}

// Pixels decoded as a stream holds them (rows bottom-up, back to back) into
// an image whose rows are padded or run top-down in memory.
void PlaceStreamRows(TXif& image, const uint8_t* decoded) {
    const size_t rowBytes = size_t(image.Width) * 4;
    // Stream row 0 is the bottom row: with a height of 3 it goes to Row(2), and stream row 2 to
    // Row(0).
    for (int32_t y = 0; y < image.Height; ++y)
        std::memcpy(image.Row(image.Height - 1 - y), decoded + size_t(y) * rowBytes, rowBytes);
}

// Fills the image from decompress(into, bytes), which returns the bytes it
// produced from the `length` compressed ones: straight into the pixels when
// they lie as the stream holds them, else (a device-backed image may pad its
// rows or run them top-down) decoded whole first and placed row by row.
template <typename Decompress>
void DecodeWholeImage(TXif& image, int32_t length, Decompress decompress) {
    const int64_t bytes = int64_t(image.Width) * image.Height * 4;
    if (image.Contiguous()) {
        ExpectWholeImage(decompress(image.Pixels, bytes), length, image.Width, image.Height);
        return;
    }
    std::vector<uint8_t> decoded(static_cast<size_t>(bytes));
    ExpectWholeImage(decompress(decoded.data(), bytes), length, image.Width, image.Height);
    PlaceStreamRows(image, decoded.data());
}

}  // namespace

void TXif::LoadFromStream(TFile& stream) {
    TRecordReader reader(stream, kStreamSection);
    const int64_t start = reader.Position();
    const TImageStreamSizes sizes = ReadImageStreamSizes(reader);
    // The old picture is given up here, so a decoding failure below leaves the image with the new
    // size, not its former content.
    Allocate(sizes.Width, sizes.Height, HasDC());
    NoteChanged(0, 0, Width - 1, Height - 1);
    try {
        DecodeWholeImage(*this, sizes.Length, [&](uint8_t* into, int64_t bytes) {
            return DecompressInto(stream, sizes.Length, into, bytes);
        });
    } catch (const TBookError& error) {
        // Rebases the offset from block to stream: with start 100 and a 50-byte block of the wrong
        // total, 50 becomes 100 + 12 + 50 = 162.
        throw TBookError(kStreamSection, start + kSizesBytes + error.Offset(), error.What());
    }
}

void TXif::DecodePixels(const uint8_t* compressed, int32_t length) {
    NoteChanged(0, 0, Width - 1, Height - 1);
    DecodeWholeImage(*this, length, [&](uint8_t* into, int64_t bytes) {
        return DecompressInto(compressed, length, into, bytes);
    });
}

TPixel TXif::GetPixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
    return Row(y)[x];
}

void TXif::SetPixel(int32_t x, int32_t y, TPixel value) {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return;
    NotePixel(x, y);
    Row(y)[x] = value;
}

// Each side is one fill: a column or a row, clipped like every fill.
void TXif::Outline(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TPixel value) {
    FillRect(x1, y1, x1, y2, value);
    FillRect(x2, y1, x2, y2, value);
    FillRect(x1, y1, x2, y1, value);
    FillRect(x1, y2, x2, y2, value);
}

void TXif::Mirror() {
    NoteChanged(0, 0, Width - 1, Height - 1);
    for (int32_t y = 0; y < Height; ++y) ReverseRun(Row(y), Width);
}

// The right edge is exclusive: apex (10, 0) with base row 4 from 6 to 14 fills x 6 to 13 on row 4
// and nothing on row 0. A base row at or above the apex draws nothing.
void FillTriangle(tview& image, int32_t x0, int32_t y0, int32_t xl, int32_t xr, int32_t y1, TPixel value) {
    ForEachTriangleRun(image.Width, image.Height, x0, y0, xl, xr, y1, [&](int32_t y, int32_t x, int32_t count) {
        image.NoteChanged(x, y, int64_t(x) + count - 1, y);
        FillRun(value, image.Row(y) + x, count);
    });
}
