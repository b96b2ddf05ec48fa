// What one book may make the reader hold. A book is a file from anywhere, so
// every count, size and length it states is checked against these limits
// before the memory it asks for is allocated: loading a book and showing a
// page then take a known amount of memory and time, whatever the file says.
// A book over a limit fails to load with a message naming the section and the
// limit; a page over its limits is refused and shows empty.
//
// The limits sit far above what a laid-out book needs (a page of text is a few
// kilobytes, a full-page picture half a million pixels) and far below what
// would hurt the machine.
#pragma once

#include <cstdint>

inline constexpr int64_t kMiB = 1024 * 1024;

// ---- Compressed blocks: the most each block's content may decompress to

// The images block carries every picture's compressed pixels; no block at all
// is larger.
inline constexpr int64_t kMaxDecompressedBytes = 256 * kMiB;
inline constexpr int64_t kMaxAnchorsBlockBytes = 16 * kMiB;
inline constexpr int64_t kMaxStylesBlockBytes = 16 * kMiB;
// One page's content record: about a million items. Decoding a page holds at
// most kPageDecodeFactor times this (the record while its lines and items are
// built, each item taking 8 bytes for its 4 in the record), and a shown page
// keeps at most kPageHeldFactor times this.
inline constexpr int64_t kMaxPageRecordBytes = 4 * kMiB;
inline constexpr int64_t kPageDecodeFactor = 4;
inline constexpr int64_t kPageHeldFactor = 3;

// ---- Counts

// Items name images, styles and anchors with 16 bits: no more can be reached.
inline constexpr int32_t kMaxImages = 65536;
inline constexpr int32_t kMaxStyles = 65536;  // table entries, the built-in five included
inline constexpr int32_t kMaxAnchors = 65536;
inline constexpr int32_t kMaxPages = 1 << 20;

// ---- The reader window

// Width (a spread's two pages) and height of the view. The window holds four
// images of that size: page surface, composed view and background of 4 bytes
// a pixel, the hit map of 8 bytes a cell, and half a background more while a
// spread's background is mirrored.
inline constexpr int32_t kMaxPageSide = 4096;
inline constexpr int64_t kViewBytesPerPixel = 4 + 4 + 4 + 8 + 2;

// ---- Pictures

// Any one picture's width and height; checked before its pixels are allocated.
inline constexpr int32_t kMaxImageSide = 16384;
// The pixels of all the pictures of a book together (256 MiB of pixels): the
// whole images block is checked before the first picture is decoded.
inline constexpr int64_t kMaxImagePixels = 64 * kMiB;
// What the pictures, glyphs and characters of one page may cover when drawn,
// counting each item's full size: bounds the time of drawing one page.
inline constexpr int64_t kMaxPageDrawnPixels = 256 * kMiB;

// ---- The whole book

// What one entry of the page index costs: the page and its offset, twice
// while the index is read.
inline constexpr int64_t kPageEntryBytes = 40;

// The most a book can make the reader hold: the sum of every part's limit (an
// upper bound, since the images block is released before the window's images
// exist). The images block while its pictures decode, the pictures, either of
// the anchors and styles blocks with what is read from it, the page list, the
// window's images, and a spread of two shown pages while a third decodes.
inline constexpr int64_t kBookMemoryBudget =
    kMaxDecompressedBytes + 4 * kMaxImagePixels + 3 * (kMaxAnchorsBlockBytes + kMaxStylesBlockBytes) +
    int64_t(kMaxPages) * kPageEntryBytes + kViewBytesPerPixel * kMaxPageSide * kMaxPageSide +
    (2 * kPageHeldFactor + kPageDecodeFactor) * kMaxPageRecordBytes;
