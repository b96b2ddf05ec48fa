// Compressed blocks: an int32 length followed by one complete bzip2 stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/BookLimits.h"
#include "base/MyClasses.h"

using TDecompressedBytes = std::unique_ptr<uint8_t[]>;

struct TDecompressed {
    TDecompressedBytes Data;  // Length bytes of content
    int32_t Length = 0;
};

// The output buffer starts with the estimate (or one step when there is none).
// Each time it fills it doubles, and grows by at least one step (the source
// length rounded up to 256), so that reaching n bytes copies fewer than 2n in
// all; once it would reach half the limit it takes the whole limit, so that
// growing never holds more than one and a half times the limit.
int64_t DecompressionStep(int32_t sourceLength);
int64_t InitialCapacity(int32_t sourceLength, int32_t estimate);
int64_t GrownCapacity(int64_t capacity, int64_t step, int64_t limit);

// Decompresses one complete bzip2 stream held in memory. An estimate of 0 means
// none is given. A stream that is not bzip2, ends early or grows past maxBytes
// raises TBookError (section "compressed block", offset into the compressed
// bytes); memory that cannot be had raises TOutOfMemory. maxBytes is at most
// INT32_MAX - 1.
TDecompressed DecompressBuffer(const void* source, int32_t length, int32_t estimate,
                               int64_t maxBytes = kMaxDecompressedBytes);

// The same on the bzip2 library alone. Every call above first tries the
// project's own decoder (base/bzip2decoder.h) and, when that refuses a stream,
// decodes it again this way, so that results and errors are the library's;
// this is the reference the tests and the fuzz target compare against.
TDecompressed DecompressBufferByLibrary(const void* source, int32_t length, int32_t estimate,
                                        int64_t maxBytes = kMaxDecompressedBytes);

// Decompresses one complete bzip2 stream straight into the capacity bytes at
// destination and returns how many it holds; a stream holding more raises
// TBookError, as do the faults above. The second form reads the length
// compressed bytes from the source's position, at once when they fit in one
// piece of 256 KB, else a piece at a time, and leaves the source just after
// them.
int64_t DecompressInto(const void* source, int32_t length, uint8_t* destination, int64_t capacity);
int64_t DecompressInto(TFile& source, int32_t length, uint8_t* destination, int64_t capacity);

// Reads one compressed block at the source's position and returns its content,
// at most maxBytes; the source ends just after the block. The compressed bytes
// are read at once when they fit in one piece of 256 KB, else a piece at a
// time and then never held whole, and the content's buffer is
// cut to its length only when that frees more than an eighth of it. Failures
// raise TBookError naming the section and the source offset, or TOutOfMemory.
TDecompressed ReadBlockContent(TFile& source, const std::string& section = "compressed block",
                               int64_t maxBytes = kMaxDecompressedBytes);

// The same, leaving the content as the whole of target, positioned at 0. A
// failed block leaves target as it was.
void ReadBlock(TFile& source, TMemFile& target, const std::string& section = "compressed block",
               int64_t maxBytes = kMaxDecompressedBytes);
