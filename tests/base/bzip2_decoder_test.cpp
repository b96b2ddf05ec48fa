// The project's bzip2 decoder against the bzip2 library: on every valid
// stream it must give the library's bytes itself, and on every damaged one the
// public calls must give exactly the library's result or error.
#include <bzlib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/BZip2.h"
#include "base/BookError.h"
#include "base/bzip2decoder.h"
#include "support/mem_stream.h"
#include "tools/bookwriter.h"

namespace {

using TBytes = std::vector<uint8_t>;

TBytes Compress(const TBytes& content, int level) {
    unsigned room = static_cast<unsigned>(content.size() + content.size() / 100 + 600);
    TBytes out(room);
    char none = 0;
    char* source = content.empty() ? &none : reinterpret_cast<char*>(const_cast<uint8_t*>(content.data()));
    const int status = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &room, source,
                                                static_cast<unsigned>(content.size()), level, 0, 0);
    EXPECT_EQ(status, BZ_OK);
    out.resize(room);
    return out;
}

// Takes the top byte of each state, since the low bits of such a generator repeat after short
// periods. The same seed gives the same bytes, so a failing case can be run again.
TBytes Random(size_t n, uint32_t seed) {
    TBytes bytes(n);
    for (auto& byte : bytes) byte = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    return bytes;
}

// Builds lines of words from a fixed starting state, then cuts to exactly n bytes, perhaps inside
// a word. A shorter text is therefore the beginning of a longer one.
TBytes Text(size_t n) {
    static const char* const words[] = {"leaf", "page", "turns", "the", "reader", "a", "book", "of", "light"};
    TBytes bytes;
    uint32_t state = 3;
    while (bytes.size() < n) {
        state = state * 1103515245u + 12345u;
        for (const char* c = words[(state >> 16) % 9]; *c; ++c) bytes.push_back(static_cast<uint8_t>(*c));
        bytes.push_back((state >> 8) % 11 == 0 ? '\n' : ' ');
    }
    bytes.resize(n);
    return bytes;
}

TBytes RunOf(size_t n, uint8_t byte) { return TBytes(n, byte); }

// A fixed sink of the given capacity, as DecompressInto gives the decoder.
class TVectorSink : public TBzip2Sink {
public:
    explicit TVectorSink(size_t capacity) : Bytes(capacity) {}
    // The buffer never moves or grows, so the first argument is not needed. Null tells the decoder
    // that the content does not fit; otherwise it learns the whole capacity at once.
    uint8_t* Reserve(int64_t, int64_t needed, int64_t& capacity) noexcept override {
        if (needed > int64_t(Bytes.size())) return nullptr;
        capacity = int64_t(Bytes.size());
        return Bytes.data();
    }
    int64_t Expected() const noexcept override { return int64_t(Bytes.size()); }
    TBytes Bytes;
};

// What the decoder itself gives, or nothing when it refuses.
std::optional<TBytes> DecodeOwn(const TBytes& stream, size_t capacity) {
    // A refusal becomes nullopt, which keeps it apart from an empty stream's zero bytes. The sink
    // is cut from its capacity to the bytes produced.
    TVectorSink sink(capacity);
    const int64_t produced = DecodeBzip2Stream(stream.data(), stream.size(), sink);
    if (produced == kBzip2Refused) return std::nullopt;
    sink.Bytes.resize(size_t(produced));
    return sink.Bytes;
}

// A call's outcome: its bytes, or its error's text and offset.
struct TOutcome {
    bool Failed = false;
    TBytes Bytes;
    std::string Error;
    int64_t Offset = 0;
    // Compares all four fields: two failures are equal when both text and offset agree, and two
    // successes when their bytes do.
    bool operator==(const TOutcome&) const = default;
};

// Prints the number of bytes rather than the bytes, so two outcomes of equal length but different
// content look the same in a failure message.
std::ostream& operator<<(std::ostream& out, const TOutcome& outcome) {
    if (outcome.Failed) return out << "error \"" << outcome.Error << "\" at " << outcome.Offset;
    return out << outcome.Bytes.size() << " bytes";
}

// Catches TBookError alone; an exception of another type leaves the call and fails the test. Bytes
// stays empty when the call throws.
TOutcome OutcomeOf(const std::function<TBytes()>& call) {
    TOutcome outcome;
    try {
        outcome.Bytes = call();
    } catch (const TBookError& error) {
        outcome = {true, {}, error.What(), error.Offset()};
    }
    return outcome;
}

TBytes Of(const TDecompressed& content) { return TBytes(content.Data.get(), content.Data.get() + content.Length); }

// The reference for the other outcomes: the library's result under the same limit, with an
// estimate of 0 as in ByBuffer.
TOutcome ByLibrary(const TBytes& stream, int64_t maxBytes) {
    return OutcomeOf([&] {
        return Of(DecompressBufferByLibrary(stream.data(), static_cast<int32_t>(stream.size()), 0, maxBytes));
    });
}

TOutcome ByBuffer(const TBytes& stream, int64_t maxBytes) {
    return OutcomeOf(
        [&] { return Of(DecompressBuffer(stream.data(), static_cast<int32_t>(stream.size()), 0, maxBytes)); });
}

TOutcome ByInto(const TBytes& stream, int64_t capacity) {
    return OutcomeOf([&] {
        // The buffer's size serves as the limit here, so callers must keep the capacity small
        // enough to allocate.
        TBytes out(static_cast<size_t>(capacity));
        const int64_t n = DecompressInto(stream.data(), static_cast<int32_t>(stream.size()), out.data(), capacity);
        out.resize(size_t(n));
        return out;
    });
}

// The same from a stream, which must be left just after the compressed bytes.
TOutcome ByIntoFromStream(const TBytes& stream, int64_t capacity) {
    return OutcomeOf([&] {
        TBytes framed(3, 0xEE);
        framed.insert(framed.end(), stream.begin(), stream.end());
        TMemFile source = StreamOf(framed);
        source.Seek(3);
        TBytes out(static_cast<size_t>(capacity));
        const int64_t n = DecompressInto(source, static_cast<int32_t>(stream.size()), out.data(), capacity);
        // Reached after a successful call only, so the position after an error is not checked.
        EXPECT_EQ(source.Position(), 3 + int32_t(stream.size()));
        out.resize(size_t(n));
        return out;
    });
}

// ReadBlockContent's offsets count from the source's start: the block there
// starts at 4, its stream at 8.
TOutcome ByReadBlock(const TBytes& stream, int64_t maxBytes) {
    TBytes framed(4, 0xEE);
    const TBytes block = FramedBlock(stream);
    framed.insert(framed.end(), block.begin(), block.end());
    TMemFile source = StreamOf(framed);
    source.Seek(4);
    TOutcome outcome = OutcomeOf([&] { return Of(ReadBlockContent(source, "compressed block", maxBytes)); });
    // Makes the offset count from the stream's start, as the calls on a buffer do: an error at 12
    // in the source becomes 4. The section name is not part of an outcome, so it does not disturb
    // the comparison.
    if (outcome.Failed) outcome.Offset -= 8;
    return outcome;
}

// The fixed buffers of DecompressInto and the decoder's own runs hold this
// much at most, so that a case with the book's limit allocates no more.
constexpr int64_t kMostFixedBytes = 8 << 20;

// Every public way in gives the library's outcome, and the decoder refuses
// what the library refuses.
void ExpectLibraryOutcome(const TBytes& stream, int64_t maxBytes, const std::string& name) {
    const TOutcome expected = ByLibrary(stream, maxBytes);
    EXPECT_EQ(ByBuffer(stream, maxBytes), expected) << name << ": DecompressBuffer";
    EXPECT_EQ(ByReadBlock(stream, maxBytes), expected) << name << ": ReadBlockContent";
    // With the book's limit, the fixed buffers may be smaller than maxBytes. Both DecompressInto
    // variants get the same capacity, so they can be compared with each other whatever the
    // outcome.
    const int64_t fixed = std::min(maxBytes, kMostFixedBytes);
    const TOutcome into = ByInto(stream, fixed);
    EXPECT_EQ(ByIntoFromStream(stream, fixed), into) << name << ": DecompressInto from a stream";
    if (expected.Failed) {
        // Checked for failure but not for the same error, since the capacity here can be lower
        // than the limit the library was given.
        EXPECT_TRUE(into.Failed) << name << ": DecompressInto";
        EXPECT_EQ(DecodeOwn(stream, size_t(fixed)), std::nullopt) << name << ": the decoder took what the library refuses";
    } else if (int64_t(expected.Bytes.size()) <= fixed) {
        // Compared where the content fits the fixed buffer. The longest valid case has 6000000
        // bytes and the buffer takes up to 8388608.
        EXPECT_EQ(into, expected) << name << ": DecompressInto";
    }
}

struct TValidCase {
    std::string Name;
    TBytes Content;
    int Level;
};

std::vector<TValidCase> ValidCases() {
    // The run lengths follow bzip2's first stage, which writes 4 to 259 equal bytes as four bytes
    // and a count of 0 to 255. So 4 gives count 0, 5 gives 1, 259 gives 255, and 260 leaves one
    // byte over. At level 1 a block takes about 100000 bytes after this stage: 150000 equal bytes
    // shrink to 2900 and fit one block, while 6000000 shrink to about 115800 and need a second.
    std::vector<TValidCase> cases = {
        {"empty", {}, 9},
        {"one byte", {0x41}, 9},
        {"every byte once", [] {
             TBytes all(256);
             for (size_t i = 0; i < 256; ++i) all[i] = uint8_t(i);
             return all;
         }(), 1},
        {"four equal bytes", RunOf(4, 'x'), 9},
        {"five equal bytes", RunOf(5, 'x'), 9},
        {"a run of 259, the longest the first stage writes as one", RunOf(259, 'y'), 9},
        {"a run of 260", RunOf(260, 'y'), 9},
        {"a run of one byte over 255", RunOf(1000, 0), 9},
        {"a run longer than a block", RunOf(150000, 'z'), 1},
        {"a run over several blocks", RunOf(6000000, 'w'), 1},
        {"random bytes", Random(50000, 1), 9},
        {"random bytes over several blocks", Random(250000, 2), 1},
        {"text", Text(30000), 9},
        {"text over several blocks", Text(350000), 1},
        {"zeros and runs mixed", [] {
             TBytes bytes;
             // Runs of 1 to 7 take the values 0, 1 and 2 in turn, so neighbouring runs never
             // merge. Those of 4 to 7 bytes get counts of 0 to 3, which look like the content's
             // own bytes and would expose a decoder that mixes the two up.
             for (int i = 0; i < 2000; ++i) {
                 const TBytes run = RunOf(size_t(i % 7 + 1), uint8_t(i % 3));
                 bytes.insert(bytes.end(), run.begin(), run.end());
             }
             return bytes;
         }(), 9},
    };
    // The lengths run from 37000 to 333000, well under each level's block size, so these cases
    // vary the declared size and not the number of blocks.
    for (int level = 1; level <= 9; ++level)
        cases.push_back({"text at level " + std::to_string(level), Text(size_t(level) * 37000), level});
    return cases;
}

}  // namespace

TEST(Bzip2Decoder, GivesTheLibrarysBytesForEveryValidStream) {
    for (const TValidCase& c : ValidCases()) {
        const TBytes stream = Compress(c.Content, c.Level);
        // The decoder is called directly because a public call's outcome does not show which
        // decoder produced it. The sink has exactly the content's size, so asking for more room
        // than that counts as a refusal.
        const auto own = DecodeOwn(stream, c.Content.size());
        ASSERT_TRUE(own.has_value()) << c.Name << ": the decoder refused a valid stream";
        EXPECT_TRUE(*own == c.Content) << c.Name;
        EXPECT_EQ(ByBuffer(stream, kMaxDecompressedBytes), ByLibrary(stream, kMaxDecompressedBytes)) << c.Name;
        EXPECT_EQ(ByReadBlock(stream, kMaxDecompressedBytes).Bytes, c.Content) << c.Name;
    }
}

TEST(Bzip2Decoder, AStreamAtTheCallersLimitDecodesAndOneByteOverFailsAsTheLibraryDoes) {
    for (const TValidCase& c : ValidCases()) {
        const auto size = int64_t(c.Content.size());
        const TBytes stream = Compress(c.Content, c.Level);
        EXPECT_EQ(ByInto(stream, size).Bytes, c.Content) << c.Name << ": exactly at the limit";
        ExpectLibraryOutcome(stream, size, c.Name + ", at the limit");
        // Empty content has no smaller limit; size - 1 would be -1.
        if (size > 0) {
            ExpectLibraryOutcome(stream, size - 1, c.Name + ", one byte over the limit");
            // Agreement with the library would also hold if both accepted the stream, so the
            // failure is demanded separately.
            EXPECT_TRUE(ByBuffer(stream, size - 1).Failed) << c.Name;
        }
    }
}

TEST(Bzip2Decoder, TheCrcMatchesTheBytewiseDefinition) {
    const TBytes bytes = Random(1000, 9);
    // Length 0 must hand back the starting value unchanged. The lengths 7, 8 and 9 lie around a
    // group of eight bytes, and 1000 is many such groups.
    for (size_t n : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(1000)}) {
        uint32_t expected = 0xFFFFFFFFu;
        for (size_t i = 0; i < n; ++i) {
            // The reference works from the highest bit down: each byte enters at the top of the
            // register, and the polynomial is applied when a set bit is shifted out. Neither side
            // inverts the result, so the raw registers are compared.
            expected ^= uint32_t(bytes[i]) << 24;
            for (int bit = 0; bit < 8; ++bit)
                expected = (expected & 0x80000000u) ? (expected << 1) ^ 0x04C11DB7u : expected << 1;
        }
        EXPECT_EQ(Bzip2Crc(0xFFFFFFFFu, bytes.data(), n), expected) << n << " bytes";
    }
}

TEST(Bzip2Decoder, EveryTruncationGivesTheLibrarysError) {
    for (const TBytes& content : {Text(3000), RunOf(600, 'q'), Random(500, 4)}) {
        const TBytes stream = Compress(content, 9);
        // Starts with no bytes at all and stops one byte short of the whole stream, which would be
        // valid.
        for (size_t cut = 0; cut < stream.size(); ++cut)
            ExpectLibraryOutcome(TBytes(stream.begin(), stream.begin() + long(cut)), kMaxDecompressedBytes,
                                 "cut at " + std::to_string(cut));
    }
}

// Every bit of a small stream: the header, the block's CRC and tables, the
// Huffman data, the end marker and the combined CRC.
TEST(Bzip2Decoder, EveryFlippedBitGivesTheLibrarysOutcome) {
    for (const TBytes& content : {Text(400), RunOf(300, 'r'), TBytes{}}) {
        const TBytes stream = Compress(content, 9);
        // Compares outcomes instead of expecting errors, because some flips leave a readable
        // stream. Bit 31 is the lowest bit of byte 3 and turns the level '9' into '8', which still
        // has room for this content.
        for (size_t bit = 0; bit < stream.size() * 8; ++bit) {
            TBytes damaged = stream;
            // Counts bits from the top of each byte, the order in which bzip2 packs them: bit 10
            // is mask 0x20 in byte 1.
            damaged[bit / 8] = uint8_t(damaged[bit / 8] ^ (0x80u >> (bit % 8)));
            ExpectLibraryOutcome(damaged, kMaxDecompressedBytes, "bit " + std::to_string(bit) + " flipped");
        }
    }
}

TEST(Bzip2Decoder, BytesAfterTheEndMarkerAreIgnoredAsByTheLibrary) {
    const TBytes content = Text(2000);
    TBytes stream = Compress(content, 9);
    // The second case looks like the start of another stream, so a decoder that went on to it
    // would find no block there.
    for (const TBytes& trailing : {TBytes{0}, TBytes{'B', 'Z', 'h', '9'}, Random(100, 5)}) {
        TBytes longer = stream;
        longer.insert(longer.end(), trailing.begin(), trailing.end());
        ExpectLibraryOutcome(longer, kMaxDecompressedBytes, "trailing bytes");
        // Names the expected bytes outright, since the comparison before it would pass if both
        // sides were wrong in the same way.
        EXPECT_EQ(ByBuffer(longer, kMaxDecompressedBytes).Bytes, content);
        EXPECT_TRUE(DecodeOwn(longer, content.size()).has_value());
    }
}

TEST(Bzip2Decoder, GarbageGivesTheLibrarysError) {
    const std::vector<std::pair<std::string, TBytes>> cases = {
        {"nothing", {}},
        {"magic only", {'B', 'Z', 'h'}},
        {"block size digit 0", {'B', 'Z', 'h', '0'}},
        {"no blocks, no end", {'B', 'Z', 'h', '9'}},
        {"random after the header", [] {
             // A valid header and the six-byte block marker lead the decoder into the block, so
             // the random bytes are met as its checksum and tables rather than turned down at the
             // marker.
             TBytes bytes{'B', 'Z', 'h', '9', 0x31, 0x41, 0x59, 0x26, 0x53, 0x59};
             const TBytes tail = Random(2000, 6);
             bytes.insert(bytes.end(), tail.begin(), tail.end());
             return bytes;
         }()},
        {"random", Random(300, 7)},
    };
    for (const auto& [name, bytes] : cases) ExpectLibraryOutcome(bytes, kMaxDecompressedBytes, name);
}

// Another stream's header, or several streams one after another: the first is the content.
TEST(Bzip2Decoder, ConcatenatedStreamsGiveTheFirstAsTheLibraryDoes) {
    const TBytes first = Text(1000);
    TBytes stream = Compress(first, 9);
    // The second stream has another level and a shorter text. A decoder that joined the two would
    // give 1500 bytes instead of 1000.
    const TBytes second = Compress(Text(500), 5);
    stream.insert(stream.end(), second.begin(), second.end());
    ExpectLibraryOutcome(stream, kMaxDecompressedBytes, "two streams");
    EXPECT_EQ(ByBuffer(stream, kMaxDecompressedBytes).Bytes, first);
}

TEST(Bzip2Decoder, KeepsLittleWorkingMemoryForASmallRecord) {
    const TBytes content = Text(20000);
    const TBytes stream = Compress(content, 9);
    ASSERT_TRUE(DecodeOwn(stream, content.size()).has_value());
    // Read before the next decode, because the figure belongs to the latest one. The header
    // declares blocks of 900000 bytes while the content has 20000, so memory sized by the header
    // would break the bound of 262144.
    EXPECT_LT(Bzip2LastWorkingBytes(), size_t(256 * 1024)) << "the library takes 3.6 MB for this stream";
    // 800000 random bytes fit one level 9 block, so the decoder needs far more than 131072 bytes
    // while it runs; the line below measures what it still holds afterwards.
    ASSERT_TRUE(DecodeOwn(Compress(Random(800000, 8), 9), 800000).has_value());
    EXPECT_LE(Bzip2ScratchBytes(), size_t(128 * 1024)) << "a large block's memory is handed back";
}
