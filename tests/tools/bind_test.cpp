/*
 * Checks how a book is appended to an executable and found again through the trailer at the end of
 * the file. The tests climb from the trailer's encoding, through binding in memory and binding
 * files on disk, to a bound copy of the test program itself. AttachedPart is the reading side for
 * the middle steps: it parses the trailer and cuts the book out, so the result can be compared
 * with what went in. The last test runs twice, once in this process and once in the bound copy,
 * and an environment variable tells the two apart.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <numeric>

#include "book/loading.h"
#include "platform/attached.h"
#include "platform/platform.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "tools/binding.h"
#include "tools/bookwriter.h"

namespace fs = std::filesystem;
namespace attached = plat::attached;

namespace {

// The values wrap after 255, so any length works: Counting(300, 7) ends in 50, since 7 + 299 = 306
// = 256 + 50.
std::vector<uint8_t> Counting(size_t n, uint8_t first) {
    std::vector<uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// The book that the trailer of a file points to, or nothing.
std::vector<uint8_t> AttachedPart(const std::vector<uint8_t>& file) {
    // Checked before the subtraction below, which would wrap around for a file shorter than a
    // trailer.
    if (file.size() < attached::kTrailerSize) return {};
    std::span<const uint8_t> last(file.data() + file.size() - attached::kTrailerSize, attached::kTrailerSize);
    auto trailer = attached::ParseTrailer(last, file.size());
    if (!trailer) return {};
    EXPECT_EQ(trailer->BookOffset % attached::kBookAlignment, 0u);
    auto begin = file.begin() + long(trailer->BookOffset);
    return std::vector<uint8_t>(begin, begin + long(trailer->BookSize));
}

}  // namespace

TEST(Trailer, OnlyAConsistentTrailerIsAccepted) {
    attached::TTrailer good{5000, 8192, 100};
    // The three parts add up to the file: 5000 bytes of executable, 3192 of padding up to 8192,
    // 100 of book, then the trailer.
    const uint64_t fileSize = 8192 + 100 + attached::kTrailerSize;
    auto bytes = attached::EncodeTrailer(good);
    auto parsed = attached::ParseTrailer(bytes, fileSize);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->ExecutableSize, 5000u);
    EXPECT_EQ(parsed->BookOffset, 8192u);
    EXPECT_EQ(parsed->BookSize, 100u);

    struct Case {
        const char* Name;
        attached::TTrailer Trailer;
        uint64_t FileSize;
    };
    // Most cases adjust the other numbers so that one rule alone is broken. The unaligned book
    // grows to 101 bytes because 8191 + 101 = 8192 + 100 still fits the file; the empty book comes
    // with a file 100 bytes shorter; and the book of 2^31 bytes, one more than an int32_t holds,
    // starts at 0 with no executable, so alignment and padding are in order.
    for (const Case& c : {Case{"file of another size", good, fileSize + 1},
                          Case{"book not aligned", {5000, 8191, 101}, fileSize},
                          Case{"empty book", {5000, 8192, 0}, 8192 + attached::kTrailerSize},
                          Case{"executable beyond the book", {9000, 8192, 100}, fileSize},
                          Case{"padding of more than a page", {100, 8192, 100}, fileSize},
                          Case{"offset past the file", {5000, uint64_t(1) << 62, 100}, fileSize},
                          Case{"book over 2 GB", {0, 0, uint64_t(1) << 31}, (uint64_t(1) << 31) + 32},
                          Case{"file smaller than a trailer", good, 10}})
        EXPECT_FALSE(attached::ParseTrailer(attached::EncodeTrailer(c.Trailer), c.FileSize)) << c.Name;

    // One flipped bit is enough for a refusal, though the sizes and the offset still match the
    // file.
    bytes[31] ^= 1;
    EXPECT_FALSE(attached::ParseTrailer(bytes, fileSize)) << "magic";
}

TEST(Bind, AppendsTheBookAlignedAndRebindingReplacesIt) {
    const std::vector<uint8_t> reader = Counting(5000, 1);
    const std::vector<uint8_t> first = Counting(300, 7), second = Counting(9000, 9);

    std::vector<uint8_t> once = WithAttachedBook(reader, first);
    EXPECT_EQ(std::vector<uint8_t>(once.begin(), once.begin() + 5000), reader);
    EXPECT_EQ(AttachedPart(once), first);
    EXPECT_EQ(WithoutAttachedBook(once), reader);

    std::vector<uint8_t> twice = WithAttachedBook(once, second);
    EXPECT_EQ(AttachedPart(twice), second);
    EXPECT_EQ(WithoutAttachedBook(twice), reader) << "the earlier book is cut off first";
    // Binding over a bound file gives the same bytes as binding the plain reader, so neither the
    // first book nor its padding or trailer is left inside.
    EXPECT_EQ(twice, WithAttachedBook(reader, second));

    EXPECT_TRUE(AttachedPart(reader).empty());
    // An empty book is refused when binding, just as ParseTrailer refuses a trailer with a size of
    // 0.
    EXPECT_THROW(WithAttachedBook(reader, {}), std::runtime_error);
}

TEST(Bind, TheBoundFileKeepsTheReadersPermissions) {
    TTempDir dir;
    WriteFileBytes(dir / "reader", Counting(4097, 3));
    WriteFileBytes(dir / "book.bin", WriteBook({}));
    // Mode 0750 has execute bits, which a newly created file does not get by default, so the
    // comparison below fails if the mode is not carried over.
    fs::permissions(dir / "reader", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

    BindBook(dir / "reader", dir / "book.bin", dir / "bound");
    EXPECT_EQ(fs::status(dir / "bound").permissions(), fs::status(dir / "reader").permissions());
    EXPECT_EQ(AttachedPart(ReadFileBytes(dir / "bound")), WriteBook({}));

    BindBook(dir / "bound", dir / "book.bin", dir / "bound");  // in place
    EXPECT_EQ(WithoutAttachedBook(ReadFileBytes(dir / "bound")), Counting(4097, 3));
    std::vector<std::string> left;  // nothing half-written stays behind
    // A directory is listed in no particular order, hence the sort before comparing.
    for (const auto& entry : fs::directory_iterator(dir.Path)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"book.bin", "bound", "reader"}));
}

// A copy of this very program with a book bound to it maps that book from
// its own executable and opens it ahead of any book.bin.
TEST(AttachedBook, ABoundExecutableReadsItsBookInPlace) {
    // Set only for the bound copy started further down; this branch is the child's half of the
    // test, and it returns before it could bind and start another copy.
    if (const char* expected = std::getenv("LEAFKIT_EXPECTED_BOOK")) {
        std::vector<uint8_t> book = ReadFileBytes(expected);
        std::span<const uint8_t> mapped = plat::AttachedBook();
        ASSERT_EQ(mapped.size(), book.size());
        EXPECT_TRUE(std::equal(mapped.begin(), mapped.end(), book.begin()));
        EXPECT_EQ(plat::AttachedBook().data(), mapped.data()) << "mapped once";
        auto source = OpenBookSource();
        EXPECT_TRUE(dynamic_cast<TPtrFile*>(source.get()));
        EXPECT_EQ(source->Size(), static_cast<int32_t>(book.size()));
        return;
    }
    ASSERT_TRUE(plat::AttachedBook().empty()) << "an unbound program carries no book";

    // The folder lies beside the test program, a place where programs can evidently run, because
    // the bound copy has to be executed from it.
    TTempDir dir(fs::read_symlink("/proc/self/exe").parent_path());
    TBookDescription description;
    description.Header.Title = "Bound";
    description.Pages.resize(2);
    WriteFileBytes(dir / "attached.bin", WriteBook(description));
    // A three-byte decoy: if the child opened it instead of its attached book, the source's type
    // and size would not match.
    WriteFileBytes(dir / "book.bin", {1, 2, 3});  // in the bound program's working directory
    BindBook(fs::read_symlink("/proc/self/exe"), dir / "attached.bin", dir / "bound-tests");

    const test_support::TRun run = test_support::RunShell("cd " + test_support::Quoted(dir.Path.string()) +
                                                          " && LEAFKIT_EXPECTED_BOOK=" + test_support::Quoted(dir / "attached.bin") +
                                                          " ./bound-tests --gtest_filter=AttachedBook.*");
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    // A filter that matches no test also exits with 0, so the status alone would not show that the
    // child's half ran.
    EXPECT_NE(run.Out.find("[  PASSED  ] 1 test"), std::string::npos);
}
