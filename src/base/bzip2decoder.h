// The project's own bzip2 stream decoder, for streams held whole in memory.
//
// It takes only what it can prove it decodes right: every block's CRC and the
// stream's combined CRC must match and the end marker must be found. Anything
// else (damage, a randomised block, a Huffman code the bzip2 encoder never
// writes, output beyond what the sink may hold, no memory) is refused, and the
// caller decodes the stream again with the bzip2 library, whose results and
// errors stay the reference.
#pragma once

#include <cstddef>
#include <cstdint>

// Where decoded bytes go.
class TBzip2Sink {
public:
    virtual ~TBzip2Sink() = default;
    // A buffer of at least `needed` bytes whose first `kept` bytes are those
    // written before, with its capacity; nullptr when the sink may not hold
    // `needed` bytes or has no memory for them.
    virtual uint8_t* Reserve(int64_t kept, int64_t needed, int64_t& capacity) noexcept = 0;
    // The bytes the sink expects in all (its size, or what it holds before it
    // grows): the decoder's working memory is sized for them first.
    virtual int64_t Expected() const noexcept = 0;
};

// The result of a refused stream.
inline constexpr int64_t kBzip2Refused = -1;

// Decodes the bzip2 stream at the start of data into sink (bytes after its end
// marker are ignored) and returns how many bytes it produced, or kBzip2Refused.
int64_t DecodeBzip2Stream(const uint8_t* data, size_t length, TBzip2Sink& sink) noexcept;

// The most working memory one call takes: the tt vector of the longest block
// bzip2 allows (four bytes for each of 900 000) and the block's tables. The
// library takes as much for a stream of such blocks.
inline constexpr size_t kBzip2MostWorkingBytes = 4 * 900000 + 64 * 1024;

// The working memory the decoder keeps for the calling thread between calls,
// in bytes.
size_t Bzip2ScratchBytes() noexcept;

// The working memory the last call on this thread used, in bytes: four for
// each byte of its largest block, and the block's tables (the benchmarks
// report it).
size_t Bzip2LastWorkingBytes() noexcept;

// bzip2's CRC-32 (most significant bit first, polynomial 0x04C11DB7) of n
// bytes, continuing from crc (start with 0xFFFFFFFF, invert at the end).
uint32_t Bzip2Crc(uint32_t crc, const uint8_t* bytes, size_t n) noexcept;
