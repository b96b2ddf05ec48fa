// Compressed blocks: an int32 length followed by one complete bzip2 stream.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/MyClasses.h"

// No block of a book decompresses to more than this; a larger one is damaged.
constexpr int64_t kMaxDecompressedBytes = 256 * 1024 * 1024;

struct TFreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using TDecompressedBytes = std::unique_ptr<uint8_t, TFreeDeleter>;

struct TDecompressed {
    TDecompressedBytes Data;  // exactly Length bytes
    int32_t Length = 0;
};

// The output buffer starts with the estimate (or one step when there is none)
// and grows by one step, the source length rounded up to 256, each time it fills.
int64_t DecompressionStep(int32_t sourceLength);
int64_t InitialCapacity(int32_t sourceLength, int32_t estimate);

// Decompresses one complete bzip2 stream held in memory. An estimate of 0 means
// none is given. A stream that is not bzip2, ends early or grows past maxBytes
// raises TBookError (section "compressed block", offset into the compressed
// bytes). maxBytes is at most INT32_MAX.
TDecompressed DecompressBuffer(const void* source, int32_t length, int32_t estimate,
                               int64_t maxBytes = kMaxDecompressedBytes);

// Reads one compressed block at the source's position and leaves its content as
// the whole of target, positioned at 0; the source ends just after the block.
// Failures raise TBookError naming the section and the source offset.
void ReadBlock(TFile& source, TMemFile& target, const std::string& section = "compressed block");
