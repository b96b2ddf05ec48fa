#include "base/bzip2decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// ---- The format's constants

constexpr uint8_t kStreamMagic[3] = {'B', 'Z', 'h'};
constexpr uint64_t kBlockMagic = 0x314159265359;
constexpr uint64_t kEndMagic = 0x177245385090;
constexpr int32_t kBlockUnit = 100000;  // a block holds at most the header's digit times this
constexpr int kMinGroups = 2;
constexpr int kMaxGroups = 6;
constexpr int kGroupSize = 50;        // symbols coded with one selector
constexpr int kMaxSelectors = 18002;  // the library's own bound; beyond it we leave the stream to the library
constexpr int kMaxCodeLength = 20;
constexpr int kMaxAlphabet = 258;  // 256 MTF values but the first, RUNA, RUNB and the end of block
constexpr int kRunA = 0;
constexpr int kRunB = 1;
// A run's weight doubles with each RUNA/RUNB; the library refuses one that
// reaches this, long before its count could overflow.
constexpr int64_t kMaxRunWeight = 2 * 1024 * 1024;
// Four equal bytes in a row are followed by a count of further copies.
constexpr int kRunBeforeCount = 4;

// ---- Working memory

// Move-to-front positions below this shift one 64-bit word.
constexpr int kWordMoveLimit = 8;
// Codes of at most this many bits are decoded by one table lookup.
constexpr int kFastBits = 10;
// The tt vector starts at this many entries and doubles up to the block's
// bound, so that it never exceeds what the library allocates for the stream
// (four bytes for each byte the header's digit allows).
constexpr size_t kFirstScratchEntries = 16 * 1024;
// A thread keeps at most this many entries (128 KB) for the next call: enough
// for a page's text, while a picture's block is handed back once decoded.
constexpr size_t kKeptScratchEntries = 32 * 1024;

thread_local std::vector<uint32_t> gScratch;
thread_local size_t gLastLargestBlock = 0;  // of the last call

// ---- CRC

using TCrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr TCrcTables MakeCrcTables() {
    TCrcTables tables{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t crc = byte << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        tables[0][byte] = crc;
    }
    // tables[k][b]: byte b followed by k zero bytes, for eight bytes a step.
    for (size_t k = 1; k < 8; ++k)
        for (size_t byte = 0; byte < 256; ++byte) {
            const uint32_t previous = tables[k - 1][byte];
            tables[k][byte] = (previous << 8) ^ tables[0][previous >> 24];
        }
    return tables;
}

constexpr TCrcTables kCrcTables = MakeCrcTables();

uint32_t LoadBigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint64_t LoadBigEndian64(const uint8_t* p) { return uint64_t(LoadBigEndian32(p)) << 32 | LoadBigEndian32(p + 4); }

// ---- Bits, most significant first

class TBitReader {
public:
    TBitReader(const uint8_t* data, size_t length) : Next(data), End(data + length) {}

    // Afterwards at least 56 bits are held. Past the end of the data zeros
    // come in, and are counted so that Overran() can tell.
    void Refill() {
        if (End - Next >= 8) {
            // The bits below Count end up as the stream's own next bits,
            // so the next load ORs the same values into them.
            Bits |= LoadBigEndian64(Next) >> Count;
            Next += (63 - Count) >> 3;
            Count |= 56;
            return;
        }
        while (Count <= 56) {
            uint64_t byte = 0;
            if (Next < End)
                byte = *Next++;
            else
                PastEnd += 8;
            Bits |= byte << (56 - Count);
            Count += 8;
        }
    }

    // n is 1 to 32, and no more than the bits held.
    uint32_t Peek(int n) const { return static_cast<uint32_t>(Bits >> (64 - n)); }
    void Skip(int n) {
        Bits <<= n;
        Count -= n;
    }
    void EnsureBits(int n) {
        if (Count < n) Refill();
    }
    uint32_t Read(int n) {
        EnsureBits(n);
        const uint32_t value = Peek(n);
        Skip(n);
        return value;
    }
    bool ReadBit() { return Read(1) != 0; }

    // Whether bits beyond the end of the data were taken.
    bool Overran() const { return Count < PastEnd; }

private:
    const uint8_t* Next;
    const uint8_t* End;
    uint64_t Bits = 0;  // the next bit is the top one
    int Count = 0;      // bits held
    int PastEnd = 0;    // zero bits held that follow the data
};

// ---- Huffman codes

// A canonical code: codes are given out in order of length, then symbol.
class THuffmanTable {
public:
    // False for lengths that do not make a complete prefix code: the bzip2
    // encoder never writes one, and the library's decoding of such a code is
    // its own, so the stream is left to it.
    bool Build(const uint8_t* lengths, int alphabet) {
        int counts[kMaxCodeLength + 1] = {};
        for (int symbol = 0; symbol < alphabet; ++symbol) ++counts[lengths[symbol]];
        uint32_t kraft = 0;  // in units of 2^-kMaxCodeLength
        for (int length = 1; length <= kMaxCodeLength; ++length)
            kraft += uint32_t(counts[length]) << (kMaxCodeLength - length);
        if (kraft != 1u << kMaxCodeLength) return false;

        uint32_t code = 0;
        int index = 0;
        MaxLength = 0;
        for (int length = 1; length <= kMaxCodeLength; ++length) {
            const int count = counts[length];
            FirstCode[length] = code;
            FirstIndex[length] = index;
            Count[length] = count;
            if (count > 0) MaxLength = length;
            index += count;
            code = (code + uint32_t(count)) << 1;
        }
        int next[kMaxCodeLength + 1];
        std::copy(std::begin(FirstIndex), std::end(FirstIndex), next);
        for (int symbol = 0; symbol < alphabet; ++symbol) Sorted[next[lengths[symbol]]++] = static_cast<uint16_t>(symbol);
        FillFastTable();
        return true;
    }

    // The next symbol; the reader holds at least kMaxCodeLength bits.
    int Decode(TBitReader& in) const {
        const uint16_t entry = Fast[in.Peek(kFastBits)];
        if (entry != 0) {
            in.Skip(entry & kLengthMask);
            return entry >> kSymbolShift;
        }
        return DecodeLong(in);
    }

private:
    static constexpr int kSymbolShift = 5;
    static constexpr uint16_t kLengthMask = (1 << kSymbolShift) - 1;

    // Every short code fills the entries its bits begin; the rest, prefixes
    // of longer codes, stay 0.
    void FillFastTable() {
        Fast.fill(0);
        for (int length = 1; length <= std::min(MaxLength, kFastBits); ++length)
            for (int rank = 0; rank < Count[length]; ++rank) {
                const uint32_t code = FirstCode[length] + uint32_t(rank);
                const int symbol = Sorted[FirstIndex[length] + rank];
                const uint16_t entry = static_cast<uint16_t>(symbol << kSymbolShift | length);
                const uint32_t first = code << (kFastBits - length);
                std::fill_n(&Fast[first], size_t(1) << (kFastBits - length), entry);
            }
    }

    // A longer code: its first l bits are past every code of length l until
    // l is its own length.
    int DecodeLong(TBitReader& in) const {
        for (int length = kFastBits + 1; length <= MaxLength; ++length) {
            const uint32_t offset = in.Peek(length) - FirstCode[length];
            if (offset < uint32_t(Count[length])) {
                in.Skip(length);
                return Sorted[uint32_t(FirstIndex[length]) + offset];
            }
        }
        return -1;  // cannot happen with a complete code
    }

    // By code length: the first code, the position of its symbol in Sorted,
    // how many codes.
    uint32_t FirstCode[kMaxCodeLength + 1] = {};
    int FirstIndex[kMaxCodeLength + 1] = {};
    int Count[kMaxCodeLength + 1] = {};
    uint16_t Sorted[kMaxAlphabet] = {};  // the symbols in the order of their codes
    std::array<uint16_t, 1 << kFastBits> Fast{};  // symbol << 5 | length; 0 for a longer code
    int MaxLength = 0;
};

// ---- One stream

// The parts of a block's header that its decoding needs.
struct TBlockTables {
    uint32_t StoredCrc = 0;
    int32_t OrigPtr = 0;
    std::array<uint8_t, 256> Symbols{};  // the bytes the block uses, in order
    int SymbolsInUse = 0;
    int Groups = 0;
    int Selectors = 0;
    std::array<uint8_t, kMaxSelectors> Selector{};
    std::array<THuffmanTable, kMaxGroups> Tables;
};

static_assert(4 * 9 * kBlockUnit + sizeof(TBlockTables) <= kBzip2MostWorkingBytes);

class TStreamDecoder {
public:
    TStreamDecoder(const uint8_t* data, size_t length, TBzip2Sink& sink) : In(data, length), Sink(sink) {}

    int64_t Decode() {
        if (!ReadStreamHeader()) return kBzip2Refused;
        Tables = std::make_unique<TBlockTables>();
        for (;;) {
            const uint64_t high = In.Read(24);
            const uint64_t magic = high << 24 | In.Read(24);
            if (magic == kEndMagic) return EndOfStream() ? Produced : kBzip2Refused;
            if (magic != kBlockMagic || !DecodeBlock()) return kBzip2Refused;
        }
    }

private:
    bool ReadStreamHeader() {
        for (uint8_t expected : kStreamMagic)
            if (In.Read(8) != expected) return false;
        const uint32_t digit = In.Read(8);
        if (digit < '1' || digit > '9') return false;
        MaxBlock = int32_t(digit - '0') * kBlockUnit;
        return true;
    }

    bool EndOfStream() {
        const uint32_t stored = In.Read(32);
        return !In.Overran() && stored == CombinedCrc;
    }

    bool DecodeBlock() {
        TBlockTables& block = *Tables;
        if (!ReadBlockHeader(block) || !ReadSymbolMap(block) || !ReadSelectors(block) || !ReadCodeTables(block) ||
            In.Overran())
            return false;
        int32_t blockLength = 0;
        std::array<int32_t, 256> byteCounts{};
        if (!DecodeSymbols(block, blockLength, byteCounts)) return false;
        if (block.OrigPtr >= blockLength) return false;
        gLastLargestBlock = std::max(gLastLargestBlock, size_t(blockLength));
        InvertBurrowsWheeler(blockLength, byteCounts);
        const int64_t blockStart = Produced;
        if (!UndoInitialRuns(block.OrigPtr, blockLength)) return false;
        const uint32_t crc = ~Bzip2Crc(0xFFFFFFFFu, Out + blockStart, size_t(Produced - blockStart));
        if (crc != block.StoredCrc) return false;
        CombinedCrc = (CombinedCrc << 1 | CombinedCrc >> 31) ^ crc;
        return true;
    }

    bool ReadBlockHeader(TBlockTables& block) {
        block.StoredCrc = In.Read(32);
        const bool randomised = In.ReadBit();
        block.OrigPtr = static_cast<int32_t>(In.Read(24));
        return !randomised;  // obsolete since 0.9.5: left to the library
    }

    bool ReadSymbolMap(TBlockTables& block) {
        const uint32_t ranges = In.Read(16);
        block.SymbolsInUse = 0;
        for (int range = 0; range < 16; ++range) {
            if ((ranges & (0x8000u >> range)) == 0) continue;
            const uint32_t used = In.Read(16);
            for (int i = 0; i < 16; ++i)
                if (used & (0x8000u >> i)) block.Symbols[size_t(block.SymbolsInUse++)] = uint8_t(range * 16 + i);
        }
        return block.SymbolsInUse > 0;
    }

    // Each selector is written as its move-to-front position in unary.
    bool ReadSelectors(TBlockTables& block) {
        block.Groups = static_cast<int>(In.Read(3));
        block.Selectors = static_cast<int>(In.Read(15));
        if (block.Groups < kMinGroups || block.Groups > kMaxGroups) return false;
        if (block.Selectors < 1 || block.Selectors > kMaxSelectors) return false;
        std::array<uint8_t, kMaxGroups> order = {0, 1, 2, 3, 4, 5};
        for (int i = 0; i < block.Selectors; ++i) {
            int position = 0;
            while (In.ReadBit())
                if (++position >= block.Groups) return false;
            const uint8_t group = order[size_t(position)];
            std::memmove(&order[1], &order[0], size_t(position));
            order[0] = group;
            block.Selector[size_t(i)] = group;
        }
        return !In.Overran();
    }

    // Each table's lengths start from five bits and move by deltas.
    bool ReadCodeTables(TBlockTables& block) {
        const int alphabet = block.SymbolsInUse + 2;
        std::array<uint8_t, kMaxAlphabet> lengths{};
        for (int group = 0; group < block.Groups; ++group) {
            int length = static_cast<int>(In.Read(5));
            for (int symbol = 0; symbol < alphabet; ++symbol) {
                for (;;) {
                    if (length < 1 || length > kMaxCodeLength) return false;
                    if (!In.ReadBit()) break;
                    length += In.ReadBit() ? -1 : 1;
                }
                lengths[size_t(symbol)] = static_cast<uint8_t>(length);
            }
            if (In.Overran() || !block.Tables[size_t(group)].Build(lengths.data(), alphabet)) return false;
        }
        return true;
    }

    // Makes room for at least `entries` block bytes in the scratch vector,
    // doubling it up to the block's bound; the first `kept` entries stay.
    bool GrowScratch(size_t entries, size_t kept) {
        if (entries > size_t(MaxBlock)) return false;
        size_t size = std::max(gScratch.size(), kFirstScratchEntries);
        while (size < entries) size *= 2;
        size = std::min(size, size_t(MaxBlock));
        if (kept == 0) std::vector<uint32_t>().swap(gScratch);  // the old storage goes before the new comes
        gScratch.reserve(size);  // exactly: resize alone may double the capacity past the block's bound
        gScratch.resize(size);
        return true;
    }

    // The scratch a block starts with: as much as its bound and the bytes the
    // sink still expects allow, so that a block as long as a picture's is not
    // grown (and copied) step by step. The first stage turns five bytes at
    // most (four equal ones and a count) into four, so a block holds at most
    // five bytes for every four it gives.
    size_t FirstScratchEntries() const {
        const int64_t left = std::max<int64_t>(Sink.Expected() - Produced, 0);
        const int64_t entries = std::min<int64_t>(MaxBlock, left + left / 4 + kRunBeforeCount + 1);
        return std::max(size_t(entries), std::min(kFirstScratchEntries, size_t(MaxBlock)));
    }

    // The Huffman symbols, undoing the zero runs (RUNA/RUNB, bijective base
    // 2) and move-to-front, into the low bytes of the scratch vector.
    bool DecodeSymbols(const TBlockTables& block, int32_t& blockLength, std::array<int32_t, 256>& byteCounts) {
        const int endOfBlock = block.SymbolsInUse + 1;
        std::array<uint8_t, 256> front = block.Symbols;  // the move-to-front list, of the bytes themselves
        const size_t first = FirstScratchEntries();
        if (gScratch.size() < first && !GrowScratch(first, 0)) return false;
        int64_t run = 0;
        int64_t runWeight = 1;
        int32_t n = 0;
        int selector = 0;
        int groupLeft = 0;
        const THuffmanTable* table = nullptr;
        for (;;) {
            if (groupLeft == 0) {
                if (selector >= block.Selectors || In.Overran()) return false;
                table = &block.Tables[block.Selector[size_t(selector++)]];
                groupLeft = kGroupSize;
            }
            --groupLeft;
            In.EnsureBits(kMaxCodeLength);
            const int symbol = table->Decode(In);
            if (symbol < 0) return false;
            if (symbol <= kRunB) {
                if (runWeight >= kMaxRunWeight) return false;
                run += runWeight << symbol;  // RUNA adds the weight, RUNB twice it
                runWeight <<= 1;
                continue;
            }
            if (run > 0) {
                if (run > MaxBlock - n) return false;
                if (size_t(n + run) > gScratch.size() && !GrowScratch(size_t(n + run), size_t(n))) return false;
                FillRun(gScratch.data() + n, run, front[0]);
                byteCounts[front[0]] += static_cast<int32_t>(run);
                n += static_cast<int32_t>(run);
                run = 0;
                runWeight = 1;
            }
            if (symbol == endOfBlock) break;
            if (n >= MaxBlock) return false;
            if (size_t(n) >= gScratch.size() && !GrowScratch(size_t(n) + 1, size_t(n))) return false;
            const uint8_t byte = MoveToFront(front, symbol - 1);
            gScratch[size_t(n++)] = byte;
            ++byteCounts[byte];
        }
        blockLength = n;
        return !In.Overran();
    }

    // Four entries a step, which the compiler turns into vector stores.
    static void FillRun(uint32_t* entries, int64_t length, uint32_t byte) {
        for (; length >= 4; length -= 4, entries += 4) entries[0] = entries[1] = entries[2] = entries[3] = byte;
        for (; length > 0; --length) *entries++ = byte;
    }

    // Most positions are small: the first eight bytes move as one word
    // rather than through a call.
    static uint8_t MoveToFront(std::array<uint8_t, 256>& front, int position) {
        const uint8_t byte = front[size_t(position)];
        if (std::endian::native == std::endian::little && position < kWordMoveLimit) {
            uint64_t word;
            std::memcpy(&word, front.data(), sizeof word);
            const uint64_t upToPosition = (uint64_t(2) << (8 * position + 7)) - 1;  // bytes 0..position
            const uint64_t moved = upToPosition & ~uint64_t(0xFF);
            word = (word & ~upToPosition) | ((word << 8) & moved) | byte;
            std::memcpy(front.data(), &word, sizeof word);
            return byte;
        }
        std::memmove(&front[1], &front[0], size_t(position));
        front[0] = byte;
        return byte;
    }

    // Each entry keeps its byte in the low 8 bits and gains, above them, the
    // index of the entry that follows it in the original order.
    static void InvertBurrowsWheeler(int32_t blockLength, const std::array<int32_t, 256>& byteCounts) {
        std::array<uint32_t, 256> next{};
        uint32_t sum = 0;
        for (size_t byte = 0; byte < 256; ++byte) {
            next[byte] = sum;
            sum += uint32_t(byteCounts[byte]);
        }
        uint32_t* tt = gScratch.data();
        for (uint32_t i = 0; i < uint32_t(blockLength); ++i) tt[next[tt[i] & 0xFF]++] |= i << 8;
    }

    bool Reserve(int64_t needed) {
        Out = Sink.Reserve(Produced, needed, Capacity);
        return Out != nullptr;
    }

    // Walks the block in its original order and undoes the first stage's
    // runs: four equal bytes, then a count of further copies.
    // The output position is kept in locals: stores through the output
    // pointer could otherwise alias this object's members.
    bool UndoInitialRuns(int32_t origPtr, int32_t blockLength) {
        const uint32_t* tt = gScratch.data();
        uint32_t position = tt[origPtr] >> 8;
        int previous = -1;
        int equal = 0;
        uint8_t* out = Out;
        int64_t produced = Produced;
        int64_t capacity = Capacity;
        const auto reserve = [&](int64_t needed) {
            Produced = produced;
            if (!Reserve(needed)) return false;
            out = Out;
            capacity = Capacity;
            return true;
        };
        for (int32_t left = blockLength; left > 0; --left) {
            const uint32_t entry = tt[position];
            position = entry >> 8;
            const uint8_t byte = static_cast<uint8_t>(entry);
            if (equal == kRunBeforeCount) {
                if (byte > 0) {
                    if (capacity - produced < byte && !reserve(produced + byte)) return false;
                    std::memset(out + produced, previous, byte);
                    produced += byte;
                }
                previous = -1;
                equal = 0;
                continue;
            }
            if (produced == capacity && !reserve(produced + 1)) return false;
            out[produced++] = byte;
            equal = byte == previous ? equal + 1 : 1;
            previous = byte;
        }
        Produced = produced;
        return equal != kRunBeforeCount;  // the library refuses a block that ends before the count
    }

    TBitReader In;
    TBzip2Sink& Sink;
    std::unique_ptr<TBlockTables> Tables;  // reused by every block
    int32_t MaxBlock = 0;
    uint8_t* Out = nullptr;
    int64_t Produced = 0;
    int64_t Capacity = 0;
    uint32_t CombinedCrc = 0;
};

// Hands back the scratch vector after a call, unless keeping it is cheap.
struct TScratchLimit {
    ~TScratchLimit() {
        if (gScratch.size() > kKeptScratchEntries) std::vector<uint32_t>().swap(gScratch);
    }
};

}  // namespace

int64_t DecodeBzip2Stream(const uint8_t* data, size_t length, TBzip2Sink& sink) noexcept {
    TScratchLimit limit;
    gLastLargestBlock = 0;
    try {
        return TStreamDecoder(data, length, sink).Decode();
    } catch (const std::bad_alloc&) {
        return kBzip2Refused;
    }
}

size_t Bzip2ScratchBytes() noexcept { return gScratch.capacity() * sizeof(uint32_t); }

size_t Bzip2LastWorkingBytes() noexcept { return gLastLargestBlock * sizeof(uint32_t) + sizeof(TBlockTables); }

uint32_t Bzip2Crc(uint32_t crc, const uint8_t* bytes, size_t n) noexcept {
    const TCrcTables& t = kCrcTables;
    for (; n >= 8; n -= 8, bytes += 8) {
        const uint32_t high = crc ^ LoadBigEndian32(bytes);
        crc = t[7][high >> 24] ^ t[6][(high >> 16) & 0xFF] ^ t[5][(high >> 8) & 0xFF] ^ t[4][high & 0xFF] ^
              t[3][bytes[4]] ^ t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]];
    }
    for (; n > 0; --n, ++bytes) crc = (crc << 8) ^ t[0][(crc >> 24) ^ *bytes];
    return crc;
}
