/*
 * Compresses made-up content with the writer's calls and checks what the reader's bzip2 calls give
 * back, at sizes, limits and kinds of damage that reach their edges. Plain streams go from
 * CompressBytes to DecompressBuffer or DecompressInto; framed ones, a four-byte length and then
 * the stream, go from CompressedBlock through a TMemFile to ReadBlock or ReadBlockContent.
 * Failures must arrive as TBookError, and several tests pin its text, section or offset, so
 * rewording a message in the reader breaks them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/BZip2.h"
#include "base/BookError.h"
#include "tools/bookwriter.h"
#include "support/mem_stream.h"

namespace {

// Text that bzip2 shrinks more than a hundredfold.
std::vector<uint8_t> Repetitive(size_t n) {
    std::vector<uint8_t> bytes(n);
    // The index stays within 0 to 7, so the literal's closing zero is never copied: byte 9 is 'e',
    // as byte 1 is.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>("leafkit "[i % 8]);
    return bytes;
}

std::vector<uint8_t> Decompress(const std::vector<uint8_t>& compressed, int32_t estimate,
                                int64_t maxBytes = kMaxDecompressedBytes) {
    // The bytes are copied while the result that owns them is still alive, which gives the tests a
    // vector to compare.
    TDecompressed out =
        DecompressBuffer(compressed.data(), static_cast<int32_t>(compressed.size()), estimate, maxBytes);
    return std::vector<uint8_t>(out.Data.get(), out.Data.get() + out.Length);
}

}  // namespace

TEST(DecompressBuffer, ABlockThatExpandsFarMoreThanTenfoldComesOutWhole) {
    auto content = Repetitive(300000);
    auto compressed = CompressBytes(content);
    ASSERT_GT(content.size(), 100 * compressed.size());
    // The content is over 100 times the compressed size, so even the largest estimate, 10 times
    // that size, is under a tenth of the room needed and the output has to grow in each run.
    for (int32_t estimate : {0, 1, int32_t(10 * compressed.size())})
        EXPECT_EQ(Decompress(compressed, estimate), content) << "estimate " << estimate;
}

// The reader's decoder needs working memory in proportion to a block, so the
// writer keeps blocks to bzip2's smallest size whatever the content's length.
TEST(CompressBytes, WritesBzip2sSmallestBlocks) {
    for (size_t n : {size_t(0), size_t(1000), size_t(99999), size_t(300000)}) {
        // The fourth byte of a stream gives its block size in units of 100000 bytes, so '1' must
        // stand there even for 300000 bytes, which then take several blocks.
        const std::vector<uint8_t> compressed = CompressBytes(Repetitive(n));
        ASSERT_GE(compressed.size(), 4u);
        EXPECT_EQ(std::string(compressed.begin(), compressed.begin() + 4), "BZh1") << n;
    }
}

// A step is the compressed length rounded up to a multiple of 256, and at least 256: 257 gives
// 512. Room grows by the larger of a step and its own size, so 40 becomes 296 and 1000 becomes
// 2000. The result is then held against the limit: 25000 doubles to 50000, half of 100000, and
// jumps to 100000, while 24000 stops at 48000.
TEST(DecompressBuffer, RoomStartsAtTheEstimateOrOneStepAndDoublesByAtLeastOneStep) {
    EXPECT_EQ(InitialCapacity(1, 0), 256);
    EXPECT_EQ(InitialCapacity(1, 40), 40);
    EXPECT_EQ(InitialCapacity(300, 0), 512);
    EXPECT_EQ(DecompressionStep(0), 256);
    EXPECT_EQ(DecompressionStep(256), 256);
    EXPECT_EQ(DecompressionStep(257), 512);
    EXPECT_EQ(GrownCapacity(40, 256, 100000), 296) << "a small estimate grows by a step";
    EXPECT_EQ(GrownCapacity(1000, 256, 100000), 2000);
    EXPECT_EQ(GrownCapacity(25000, 256, 100000), 100000) << "half the limit or more takes the whole limit";
    EXPECT_EQ(GrownCapacity(24000, 256, 100000), 48000);
    // Growing by doubling reaches the largest block in a few dozen steps, not millions.
    int steps = 0;
    // The loop ends when the capacity reaches the limit, so a growth that stood still would hang
    // here rather than fail.
    for (int64_t capacity = 256; capacity < kMaxDecompressedBytes;
         capacity = GrownCapacity(capacity, 256, kMaxDecompressedBytes))
        ++steps;
    EXPECT_LT(steps, 30);
}

TEST(DecompressBuffer, AnEmptyStreamGivesNoBytes) {
    EXPECT_TRUE(Decompress(CompressBytes({}), 0).empty());
}

TEST(DecompressBuffer, EveryTruncationFailsCleanly) {
    auto compressed = CompressBytes(Repetitive(5000));
    // Cut 0 is an empty input. The full length is left out because it is the valid stream, so the
    // last cut lacks a single byte.
    for (size_t cut = 0; cut < compressed.size(); ++cut) {
        std::vector<uint8_t> part(compressed.begin(), compressed.begin() + static_cast<long>(cut));
        EXPECT_THROW(Decompress(part, 0), TBookError) << "cut at " << cut;
    }
}

TEST(DecompressBuffer, DataThatIsNotBzip2FailsNamingIt) {
    std::string text = "this is plain text, not a compressed stream";
    std::vector<uint8_t> bytes(text.begin(), text.end());
    try {
        Decompress(bytes, 0);
        // FAIL records the failure and returns from the test; it does not throw, so the handler
        // below cannot take it for the expected error.
        FAIL() << "plain text decompressed";
    } catch (const TBookError& error) {
        EXPECT_EQ(error.What(), "not a bzip2 stream");
    }
}

TEST(DecompressBuffer, TheSizeCapHoldsExactlyAtItsLimit) {
    auto compressed = CompressBytes(Repetitive(10000));
    // The content is exactly 10000 bytes, so a cap of 10000 passes and 9999 fails. The estimate of
    // 50000 shows that a larger guess does not lift the cap.
    EXPECT_EQ(Decompress(compressed, 0, 10000).size(), 10000u);
    EXPECT_EQ(Decompress(compressed, 20000, 10000).size(), 10000u) << "an estimate above the cap is cut to it";
    EXPECT_THROW(Decompress(compressed, 0, 9999), TBookError);
    EXPECT_THROW(Decompress(compressed, 50000, 9999), TBookError);
}

// ---- DecompressInto

TEST(DecompressInto, FillsTheGivenBytesAndRefusesAStreamThatHoldsMore) {
    const auto content = Repetitive(5000);
    const auto compressed = CompressBytes(content);
    const auto length = static_cast<int32_t>(compressed.size());
    // The three buffers are equal to the content's length, 1000 bytes longer and one byte shorter.
    // The 0xAA filling makes a write past the content visible at index 5000.
    std::vector<uint8_t> exact(5000), roomy(6000, 0xAA), small(4999);
    EXPECT_EQ(DecompressInto(compressed.data(), length, exact.data(), 5000), 5000);
    EXPECT_EQ(exact, content);
    EXPECT_EQ(DecompressInto(compressed.data(), length, roomy.data(), 6000), 5000);
    EXPECT_EQ(roomy[5000], 0xAA) << "nothing is written past the content";
    EXPECT_THROW(DecompressInto(compressed.data(), length, small.data(), 4999), TBookError);
}

TEST(DecompressInto, ReadsFromAStreamAndLeavesItAfterTheCompressedBytes) {
    const auto content = Repetitive(5000);
    auto bytes = CompressBytes(content);
    const auto length = static_cast<int32_t>(bytes.size());
    // Three bytes before the stream and one after it tell a position counted from the source's
    // start from one counted from the stream's, and show a read that runs on too far.
    bytes.insert(bytes.begin(), 3, 0xEE);
    bytes.push_back(0x5A);
    TMemFile source = StreamOf(bytes);
    source.Seek(3);
    std::vector<uint8_t> out(5000);
    EXPECT_EQ(DecompressInto(source, length, out.data(), 5000), 5000);
    EXPECT_EQ(out, content);
    EXPECT_EQ(source.Position(), 3 + length);
}

// ---- ReadBlock

TEST(ReadBlock, ReplacesTheTargetAndLeavesTheSourceAfterTheBlock) {
    auto content = Repetitive(4000);
    auto block = CompressedBlock(content);
    block.push_back(0x5A);
    TMemFile source = StreamOf(block);
    // The old target is longer than the new content and stands at 123, so leftover bytes or an
    // unmoved position would show.
    TMemFile target = StreamOf(Repetitive(9000));
    target.Seek(123);

    ReadBlock(source, target);
    EXPECT_EQ(target.Data, content);
    EXPECT_EQ(target.Position(), 0);
    EXPECT_EQ(source.Position(), static_cast<int32_t>(block.size()) - 1);
}

// Incompressible bytes make a block of several pieces of compressed input.
TEST(ReadBlock, ABlockLongerThanOneReadComesOutWhole) {
    std::vector<uint8_t> content(700000);
    uint32_t state = 12345;
    for (auto& byte : content) byte = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    const auto block = CompressedBlock(content);
    // Guards the test's purpose: should the writer shrink this content to 524288 bytes or less,
    // the block would no longer be sure to need several reads.
    ASSERT_GT(block.size(), 2u * 256 * 1024);
    TMemFile source = StreamOf(block);
    TDecompressed read = ReadBlockContent(source, "images block");
    EXPECT_EQ(std::vector<uint8_t>(read.Data.get(), read.Data.get() + read.Length), content);
    EXPECT_EQ(source.Position(), static_cast<int32_t>(block.size()));
}

TEST(ReadBlock, ContentOverTheSectionsLimitFailsNamingSectionAndLimit) {
    TMemFile source = StreamOf(CompressedBlock(Repetitive(5000)));
    try {
        ReadBlockContent(source, "styles block", 4096);
        FAIL() << "content over the limit was read";
    } catch (const TBookError& error) {
        EXPECT_EQ(error.Where(), "styles block");
        EXPECT_EQ(error.What(), "block decompresses to more than 4096 bytes");
    }
    // The source is used a second time, so it goes back to the block's start, wherever the failed
    // read left it.
    source.Seek(0);
    EXPECT_EQ(ReadBlockContent(source, "styles block", 5000).Length, 5000) << "exactly at the limit";
}

TEST(ReadBlock, DamagedFramingFailsWithSectionAndOffset) {
    auto good = CompressedBlock(Repetitive(2000));
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int64_t Offset;
    };
    // Overwrites the four length bytes at the block's start and leaves the stream behind them as
    // it was. Passing the whole block's size claims four bytes more than follow the length.
    auto withLength = [&](int32_t n) {
        auto bytes = good;
        std::memcpy(bytes.data(), &n, 4);
        return bytes;
    };
    auto notBzip2 = good;
    notBzip2[4] = 'X';
    std::vector<Case> cases = {
        {"too short for a length", {1, 0}, 8},
        {"negative length", withLength(-1), 8},
        {"length past the end", withLength(static_cast<int32_t>(good.size())), 8},
        {"not bzip2", notBzip2, 12},
        {"stream ends early", [&] {
             // The length and the cut agree: removing 6 bytes leaves the block's size less 6, of
             // which 4 are the length, so the stream has just the size less 10 that the length
             // states. The framing holds and the failure has to come from the stream itself.
             auto bytes = withLength(static_cast<int32_t>(good.size()) - 10);
             return std::vector<uint8_t>(bytes.begin(), bytes.end() - 6);
         }(), -1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(8, 0);  // the block starts at offset 8 of its source
        bytes.insert(bytes.end(), c.Bytes.begin(), c.Bytes.end());
        TMemFile source = StreamOf(bytes);
        source.Seek(8);
        TMemFile target = StreamOf({7, 7});
        try {
            ReadBlock(source, target, "images block");
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const TBookError& error) {
            EXPECT_EQ(error.Where(), "images block") << c.Name;
            if (c.Offset >= 0) {
                EXPECT_EQ(error.Offset(), c.Offset) << c.Name << ": " << error.what();
            }
            // The case marked -1 fixes no exact offset, but its error must still lie between the
            // block's start and the end of the source.
            EXPECT_GE(error.Offset(), 8) << c.Name;
            EXPECT_LE(error.Offset(), static_cast<int64_t>(bytes.size())) << c.Name;
        }
        EXPECT_EQ(target.Data, (std::vector<uint8_t>{7, 7})) << c.Name << ": a failed block leaves the target alone";
    }
}
