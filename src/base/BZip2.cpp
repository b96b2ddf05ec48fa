#include "base/BZip2.h"

#include <bzlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/BookError.h"
#include "base/Records.h"

namespace {

constexpr const char* kBlockSection = "compressed block";

[[noreturn]] void FailDecompression(const bz_stream& stream, const std::string& what) {
    throw TBookError(kBlockSection, stream.total_in_lo32, what);
}

// The decompressor has taken the faulty byte when it reports an error.
[[noreturn]] void FailOnStatus(const bz_stream& stream, int status) {
    int64_t consumed = stream.total_in_lo32;
    throw TBookError(kBlockSection, consumed > 0 ? consumed - 1 : 0,
                     status == BZ_DATA_ERROR_MAGIC ? "not a bzip2 stream" : "damaged bzip2 data");
}

struct TBzDecompressor {
    bz_stream Stream{};
    bool Open = false;
    ~TBzDecompressor() {
        if (Open) BZ2_bzDecompressEnd(&Stream);
    }
};

}  // namespace

int64_t DecompressionStep(int32_t sourceLength) {
    int64_t rounded = (int64_t(sourceLength) + 255) / 256 * 256;
    return std::max<int64_t>(rounded, 256);
}

int64_t InitialCapacity(int32_t sourceLength, int32_t estimate) {
    return estimate > 0 ? estimate : DecompressionStep(sourceLength);
}

TDecompressed DecompressBuffer(const void* source, int32_t length, int32_t estimate, int64_t maxBytes) {
    if (length < 0) throw TBookError(kBlockSection, 0, "negative compressed length");
    // One byte of room beyond the limit tells a stream of exactly maxBytes from a longer one.
    const int64_t room = std::min<int64_t>(maxBytes, INT32_MAX - 1) + 1;
    const int64_t step = DecompressionStep(length);
    int64_t capacity = std::min(InitialCapacity(length, estimate), room);

    TDecompressedBytes buffer(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(capacity))));
    if (!buffer) throw TBookError(kBlockSection, 0, "out of memory for " + std::to_string(capacity) + " bytes");

    TBzDecompressor bz;
    if (BZ2_bzDecompressInit(&bz.Stream, 0, 0) != BZ_OK) throw TBookError(kBlockSection, 0, "bzip2 failed to start");
    bz.Open = true;
    bz.Stream.next_in = static_cast<char*>(const_cast<void*>(source));
    bz.Stream.avail_in = static_cast<unsigned>(length);
    bz.Stream.next_out = reinterpret_cast<char*>(buffer.get());
    bz.Stream.avail_out = static_cast<unsigned>(capacity);

    for (;;) {
        int status = BZ2_bzDecompress(&bz.Stream);
        if (status == BZ_STREAM_END) break;
        if (status < 0) FailOnStatus(bz.Stream, status);
        if (bz.Stream.avail_out > 0) FailDecompression(bz.Stream, "bzip2 stream ends before its end marker");
        if (capacity >= room)
            FailDecompression(bz.Stream, "block decompresses to more than " + std::to_string(maxBytes) + " bytes");
        int64_t produced = capacity;
        capacity = std::min(capacity + step, room);
        auto* grown = static_cast<uint8_t*>(std::realloc(buffer.get(), static_cast<size_t>(capacity)));
        if (!grown) FailDecompression(bz.Stream, "out of memory for " + std::to_string(capacity) + " bytes");
        buffer.release();
        buffer.reset(grown);
        bz.Stream.next_out = reinterpret_cast<char*>(buffer.get() + produced);
        bz.Stream.avail_out = static_cast<unsigned>(capacity - produced);
    }

    auto total = static_cast<int32_t>(capacity - bz.Stream.avail_out);
    if (total > maxBytes)
        FailDecompression(bz.Stream, "block decompresses to more than " + std::to_string(maxBytes) + " bytes");
    if (total > 0 && total < capacity) {
        if (auto* exact = static_cast<uint8_t*>(std::realloc(buffer.get(), static_cast<size_t>(total)))) {
            buffer.release();
            buffer.reset(exact);
        }
    }
    return {std::move(buffer), total};
}

void ReadBlock(TFile& source, TMemFile& target, const std::string& section) {
    TRecordReader reader(source, section);
    int64_t start = reader.Position();
    int32_t n = reader.Length("compressed length");
    std::vector<uint8_t> compressed = reader.Block(n, "compressed bytes");
    TDecompressed content;
    try {
        content = DecompressBuffer(compressed.data(), n, static_cast<int32_t>(std::min<int64_t>(10 * int64_t(n), kMaxDecompressedBytes)));
    } catch (const TBookError& error) {
        throw TBookError(section, start + 4 + error.Offset(), error.What());
    }
    target.SetSize(0);
    target.Write(content.Data.get(), content.Length);
    target.Seek(0);
}
