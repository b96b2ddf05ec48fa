// A damaged book must fail with TBookError and nothing else: no crash, no read
// outside the data (the suite also runs under AddressSanitizer), no runaway
// allocation.
#include <gtest/gtest.h>

#include <memory>

#include "base/BZip2.h"
#include "base/BookError.h"
#include "book/anchorz.h"
#include "book/container_fixture.h"
#include "book/loading.h"
#include "support/temp_dir.h"

namespace {

// Reads every section that the container readers own, and at least frames the
// others: header, images block, anchors, page index, each page's block, styles.
void ReadWholeContainer(TFile& source) {
    WalkContainer(source, {
        .Anchors = ReadAnchors,
        .PageIndex =
            [&](const std::vector<int32_t>& offsets) {
                for (size_t p = 0; p + 1 < offsets.size(); ++p) {
                    source.Seek(offsets[p]);
                    ReadPageRecord(source);
                }
            },
    });
}

// The bytes in a block of exactly their size, so that a stray read shows.
void ReadFromMemory(const std::vector<uint8_t>& bytes) {
    auto exact = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), exact.get());
    TPtrFile source(exact.get(), static_cast<int32_t>(bytes.size()));
    ReadWholeContainer(source);
}

class DamagedBook : public ::testing::TestWithParam<TExtraBlockPlace> {
protected:
    std::vector<uint8_t> Book() {
        TBookDescription book = SmallBook(2);
        book.ExtraBlock = GetParam();
        return WriteBook(book);
    }
};

}  // namespace

TEST_P(DamagedBook, TheWholeBookReads) {
    EXPECT_NO_THROW(ReadFromMemory(Book()));
    EXPECT_EQ(AnchorList.size(), 2u);
}

TEST_P(DamagedBook, EveryTruncationFails) {
    const std::vector<uint8_t> book = Book();
    for (size_t cut = 0; cut < book.size(); ++cut) {
        std::vector<uint8_t> part(book.begin(), book.begin() + static_cast<long>(cut));
        EXPECT_THROW(ReadFromMemory(part), TBookError) << "cut at " << cut;
    }
}

TEST_P(DamagedBook, TruncatedFilesOnDiskFail) {
    const std::vector<uint8_t> book = Book();
    TTempDir dir;
    for (size_t cut = 0; cut < book.size(); cut += 37) {
        WriteFileBytes(dir / "book.bin", std::vector<uint8_t>(book.begin(), book.begin() + static_cast<long>(cut)));
        std::unique_ptr<TFile> source = OpenBookSource({}, dir / "book.bin");
        EXPECT_THROW(ReadWholeContainer(*source), TBookError) << "cut at " << cut;
    }
}

TEST_P(DamagedBook, FlippedBytesFailCleanlyOrReadAsAnotherBook) {
    const std::vector<uint8_t> book = Book();
    int failures = 0;
    int structuralFlips = 0;
    // Header bytes are plain values: a few of them, and every byte behind the header.
    for (size_t at = 0; at < book.size(); at += at < 1603 ? 61 : 1) {
        structuralFlips += at >= 1603 ? 3 : 0;
        for (uint8_t mask : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
            std::vector<uint8_t> damaged = book;
            damaged[at] ^= mask;
            try {
                ReadFromMemory(damaged);
            } catch (const TBookError& error) {
                ++failures;
                EXPECT_GE(error.Offset(), 0) << error.what();
            }
        }
    }
    // Most flips behind the header must be caught (a few land on values, such as an anchor's page).
    EXPECT_GT(failures, structuralFlips * 3 / 4);
}

INSTANTIATE_TEST_SUITE_P(ExtraBlock, DamagedBook,
                         ::testing::Values(TExtraBlockPlace::AfterPages, TExtraBlockPlace::BeforePages));
