#include "base/BZip2.h"

#include <bzlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "base/BookError.h"
#include "base/Records.h"
#include "base/bzip2decoder.h"

namespace {

constexpr const char* kBlockSection = "compressed block";
// Compressed bytes read from a stream at a time.
constexpr int32_t kInputPiece = 256 * 1024;

// ---- Where the compressed bytes come from

class TCompressedInput {
public:
    virtual ~TCompressedInput() = default;
    // Points the stream at the next compressed bytes; false when there are none.
    virtual bool Refill(bz_stream& stream) = 0;
};

class TMemoryInput : public TCompressedInput {
public:
    TMemoryInput(const void* source, int32_t length) : Source(source), Length(length) {}

    bool Refill(bz_stream& stream) override {
        if (Given) return false;
        Given = true;
        stream.next_in = static_cast<char*>(const_cast<void*>(Source));
        stream.avail_in = static_cast<unsigned>(Length);
        return Length > 0;
    }

private:
    const void* Source;
    int32_t Length;
    bool Given = false;
};

// Reads the compressed bytes from a stream piece by piece, so that a long block
// is never copied whole.
class TStreamInput : public TCompressedInput {
public:
    TStreamInput(TFile& source, int32_t length)
        : Source(source), Left(length), Piece(static_cast<size_t>(std::clamp(length, 0, kInputPiece))) {}

    bool Refill(bz_stream& stream) override {
        if (Left <= 0) return false;
        const int32_t n = std::min(Left, kInputPiece);
        if (Source.Read(Piece.data(), n) != n)
            throw TBookError(kBlockSection, stream.total_in_lo32, "compressed bytes end early");
        Left -= n;
        stream.next_in = reinterpret_cast<char*>(Piece.data());
        stream.avail_in = static_cast<unsigned>(n);
        return true;
    }

private:
    TFile& Source;
    int32_t Left;
    std::vector<uint8_t> Piece;
};

// ---- Where the decompressed bytes go

// For the bzip2 library's path; the project's decoder writes to the same
// outputs as a TBzip2Sink.
class TOutput {
public:
    virtual ~TOutput() = default;
    // Room to continue at `produced` bytes, the bytes before it kept.
    virtual uint8_t* Room(int64_t produced, int64_t& room) = 0;
};

// A buffer that starts at a given capacity and grows geometrically up to
// `limit` bytes, one more than the stream may produce.
class TGrowingOutput : public TOutput, public TBzip2Sink {
public:
    TGrowingOutput(int64_t initial, int64_t limit, int64_t step) : Capacity(initial), Limit(limit), Step(step) {}

    uint8_t* Room(int64_t produced, int64_t& room) override {
        if (Buffer) Capacity = GrownCapacity(Capacity, Step, Limit);
        Resize(produced, Capacity);
        room = Capacity - produced;
        return Buffer.get() + produced;
    }

    // The same growth, but a stream over the limit or a failed allocation
    // refuses instead of throwing: the library's path then reports it.
    uint8_t* Reserve(int64_t kept, int64_t needed, int64_t& capacity) noexcept override {
        if (needed >= Limit) return nullptr;
        int64_t grown = Capacity;
        while (grown < needed) grown = GrownCapacity(grown, Step, Limit);
        if (!Buffer || grown > Capacity) {
            if (!TryResize(kept, grown)) return nullptr;
            Capacity = grown;
        }
        capacity = Expected();  // the spare byte is the library path's alone
        return Buffer.get();
    }

    int64_t Expected() const noexcept override { return std::min(Capacity, Limit - 1); }

    // The buffer cut to exactly the bytes produced, or left as it is while no
    // more than an eighth of it is unused (cutting copies the content).
    TDecompressed Take(int64_t produced, bool exact) {
        const bool worthCutting = exact ? produced < Capacity : Capacity - produced > Capacity / 8;
        if (worthCutting || !Buffer) Resize(produced, std::max<int64_t>(produced, 1));
        return {std::move(Buffer), static_cast<int32_t>(produced)};
    }

private:
    void Resize(int64_t kept, int64_t capacity) {
        if (!TryResize(kept, capacity)) throw TOutOfMemory(kBlockSection, capacity);
    }

    bool TryResize(int64_t kept, int64_t capacity) noexcept {
        TDecompressedBytes grown(new (std::nothrow) uint8_t[static_cast<size_t>(capacity)]);
        if (!grown) return false;
        if (kept > 0) std::memcpy(grown.get(), Buffer.get(), static_cast<size_t>(kept));
        Buffer = std::move(grown);
        return true;
    }

    TDecompressedBytes Buffer;
    int64_t Capacity;
    int64_t Limit;
    int64_t Step;
};

// A block of fixed size; one spare byte behind it tells a stream that fills it
// exactly from one that holds more.
class TFixedOutput : public TOutput, public TBzip2Sink {
public:
    TFixedOutput(uint8_t* destination, int64_t capacity) : Destination(destination), Capacity(capacity) {}

    uint8_t* Reserve(int64_t, int64_t needed, int64_t& capacity) noexcept override {
        if (needed > Capacity) return nullptr;
        capacity = Capacity;
        return Destination;
    }

    int64_t Expected() const noexcept override { return Capacity; }

    uint8_t* Room(int64_t produced, int64_t& room) override {
        if (produced < Capacity) {
            room = Capacity - produced;
            return Destination + produced;
        }
        room = 1;
        return &Spare;
    }

private:
    uint8_t* Destination;
    int64_t Capacity;
    uint8_t Spare = 0;
};

// ---- The decompressor

[[noreturn]] void Fail(const bz_stream& stream, const std::string& what) {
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

std::string TooLarge(int64_t maxBytes) { return "block decompresses to more than " + std::to_string(maxBytes) + " bytes"; }

// Runs one bzip2 stream from input into output and returns the bytes produced;
// more than maxBytes fails as soon as they appear.
int64_t Inflate(TCompressedInput& input, TOutput& output, int64_t maxBytes) {
    TBzDecompressor bz;
    if (BZ2_bzDecompressInit(&bz.Stream, 0, 0) != BZ_OK) throw TBookError(kBlockSection, 0, "bzip2 failed to start");
    bz.Open = true;
    bz_stream& stream = bz.Stream;
    bool inputLeft = true;
    int64_t produced = 0;
    int64_t room = 0;
    uint8_t* next = output.Room(0, room);
    for (;;) {
        if (stream.avail_in == 0 && inputLeft) inputLeft = input.Refill(stream);
        const unsigned offered = static_cast<unsigned>(std::min<int64_t>(room, UINT_MAX));
        const unsigned taken = stream.avail_in;
        stream.next_out = reinterpret_cast<char*>(next);
        stream.avail_out = offered;
        const int status = BZ2_bzDecompress(&stream);
        const unsigned written = offered - stream.avail_out;
        produced += written;
        if (produced > maxBytes) Fail(stream, TooLarge(maxBytes));
        if (status == BZ_STREAM_END) return produced;
        if (status < 0) FailOnStatus(stream, status);
        if (stream.avail_out == 0) {
            next = output.Room(produced, room);
        } else if (stream.avail_in == 0 && !inputLeft) {
            Fail(stream, "bzip2 stream ends before its end marker");
        } else if (written == 0 && stream.avail_in == taken) {
            Fail(stream, "damaged bzip2 data");  // no progress: never loop on it
        } else {
            next += written;
            room -= written;
        }
    }
}

int64_t RoomFor(int64_t maxBytes) {
    // One byte of room beyond the limit tells a stream of exactly maxBytes from a longer one.
    return std::min<int64_t>(maxBytes, INT32_MAX - 1) + 1;
}

TGrowingOutput GrowingOutput(int32_t length, int32_t estimate, int64_t maxBytes) {
    const int64_t limit = RoomFor(maxBytes);
    return TGrowingOutput(std::min(InitialCapacity(length, estimate), limit), limit, DecompressionStep(length));
}

TDecompressed InflateGrowing(TCompressedInput& input, int32_t length, int32_t estimate, int64_t maxBytes,
                             bool exact) {
    maxBytes = std::min<int64_t>(maxBytes, INT32_MAX - 1);
    TGrowingOutput output = GrowingOutput(length, estimate, maxBytes);
    return output.Take(Inflate(input, output, maxBytes), exact);
}

// ---- The project's decoder first
//
// It is about one and a half times as fast as the library on page records and
// needs working memory only for the block it decodes, but takes only streams
// it can prove it decodes right. Every stream it refuses is decoded again, from its start, on the
// library's path, so that every result and every error stays the library's.

// Blocks held whole in memory go to the project's decoder; longer ones are read
// a piece at a time, as the library's path does, and never held whole.
constexpr int32_t kLongestWholeBlock = kInputPiece;

std::optional<TDecompressed> DecodeGrowing(const uint8_t* source, int32_t length, int32_t estimate,
                                           int64_t maxBytes, bool exact) {
    TGrowingOutput output = GrowingOutput(length, estimate, maxBytes);
    const int64_t produced = DecodeBzip2Stream(source, size_t(length), output);
    if (produced == kBzip2Refused) return std::nullopt;
    try {
        return output.Take(produced, exact);
    } catch (const TOutOfMemory&) {
        return std::nullopt;
    }
}

// The compressed bytes at the source's position when they are few enough to
// hold whole, or nothing (the source is then where it was).
std::optional<std::vector<uint8_t>> ReadWhole(TFile& source, int32_t length) {
    if (length > kLongestWholeBlock) return std::nullopt;
    const int32_t start = source.Position();
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (source.Read(bytes.data(), length) == length) return bytes;
    source.Seek(start);
    return std::nullopt;
}

// A block held in memory: the project's decoder, else the library's path on
// the same bytes.
TDecompressed DecodeHeld(const uint8_t* source, int32_t length, int32_t estimate, int64_t maxBytes, bool exact) {
    if (auto decoded = DecodeGrowing(source, length, estimate, maxBytes, exact)) return std::move(*decoded);
    TMemoryInput input(source, length);
    return InflateGrowing(input, length, estimate, maxBytes, exact);
}

// A block's content: decoded from memory when the block is short, which is
// what a page's block is, else on the library's path, a piece at a time.
TDecompressed ReadContent(TFile& source, int32_t length, int32_t estimate, int64_t maxBytes) {
    if (const auto whole = ReadWhole(source, length)) return DecodeHeld(whole->data(), length, estimate, maxBytes, false);
    TStreamInput input(source, length);
    return InflateGrowing(input, length, estimate, maxBytes, false);
}

}  // namespace

int64_t DecompressionStep(int32_t sourceLength) {
    int64_t rounded = (int64_t(sourceLength) + 255) / 256 * 256;
    return std::max<int64_t>(rounded, 256);
}

int64_t InitialCapacity(int32_t sourceLength, int32_t estimate) {
    return estimate > 0 ? estimate : DecompressionStep(sourceLength);
}

int64_t GrownCapacity(int64_t capacity, int64_t step, int64_t limit) {
    const int64_t grown = capacity + std::max(capacity, step);
    return grown >= limit / 2 ? limit : grown;
}

TDecompressed DecompressBuffer(const void* source, int32_t length, int32_t estimate, int64_t maxBytes) {
    if (length < 0) throw TBookError(kBlockSection, 0, "negative compressed length");
    return DecodeHeld(static_cast<const uint8_t*>(source), length, estimate, maxBytes, true);
}

TDecompressed DecompressBufferByLibrary(const void* source, int32_t length, int32_t estimate, int64_t maxBytes) {
    if (length < 0) throw TBookError(kBlockSection, 0, "negative compressed length");
    TMemoryInput input(source, length);
    return InflateGrowing(input, length, estimate, maxBytes, true);
}

int64_t DecompressInto(const void* source, int32_t length, uint8_t* destination, int64_t capacity) {
    if (length < 0) throw TBookError(kBlockSection, 0, "negative compressed length");
    TFixedOutput output(destination, capacity);
    const int64_t produced = DecodeBzip2Stream(static_cast<const uint8_t*>(source), size_t(length), output);
    if (produced != kBzip2Refused) return produced;
    TMemoryInput input(source, length);
    return Inflate(input, output, capacity);
}

int64_t DecompressInto(TFile& source, int32_t length, uint8_t* destination, int64_t capacity) {
    if (length < 0) throw TBookError(kBlockSection, 0, "negative compressed length");
    if (const auto whole = ReadWhole(source, length)) return DecompressInto(whole->data(), length, destination, capacity);
    const int64_t end = int64_t(source.Position()) + length;
    TFixedOutput output(destination, capacity);
    TStreamInput input(source, length);
    const int64_t produced = Inflate(input, output, capacity);
    source.Seek(static_cast<int32_t>(end));
    return produced;
}

TDecompressed ReadBlockContent(TFile& source, const std::string& section, int64_t maxBytes) {
    TRecordReader reader(source, section);
    const int64_t start = reader.Position();
    const int32_t n = reader.Length("compressed length");
    const int32_t estimate = static_cast<int32_t>(std::min<int64_t>(10 * int64_t(n), RoomFor(maxBytes)));
    TDecompressed content;
    try {
        content = ReadContent(source, n, estimate, maxBytes);
    } catch (const TBookError& error) {
        throw TBookError(section, start + 4 + error.Offset(), error.What());
    } catch (const TOutOfMemory& error) {
        throw TOutOfMemory(section, error.Bytes());
    }
    source.Seek(static_cast<int32_t>(start + 4 + n));
    return content;
}

void ReadBlock(TFile& source, TMemFile& target, const std::string& section, int64_t maxBytes) {
    TDecompressed content = ReadBlockContent(source, section, maxBytes);
    target.SetSize(0);
    target.Write(content.Data.get(), content.Length);
    target.Seek(0);
}
