/*
 * Writes small books with the book writer and reads their parts back with the loader: header, page
 * index, styles block, page blocks and anchors, first intact and then with single values damaged.
 * Expected offsets come from the layout the writer reports or are spelled out as numbers, so
 * writer and reader cannot agree on a wrong place unnoticed. The container tests run for both
 * places of the extra block. Anchors are read into the global AnchorList, which the anchor tests
 * therefore fill themselves before reading. The last group checks which source a book is opened
 * from.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "base/BZip2.h"
#include "base/BookError.h"
#include "book/anchorz.h"
#include "book/container_fixture.h"
#include "book/loading.h"
#include "support/temp_dir.h"
#include "support/mem_stream.h"

namespace {

// Puts the value together from its lowest byte up, without the record reader, so that the layout
// is checked independently. The shifts are done unsigned because a top byte of 0x80 or more would
// not fit a signed int. The caller must make sure that four bytes exist at the offset.
int32_t Int32At(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(bytes[at + size_t(i)]) << (8 * i);
    return static_cast<int32_t>(v);
}

// Overwrites four bytes in place, lowest first, and never grows the vector. A value of -1 becomes
// four bytes of 0xFF.
void PutInt32At(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

}  // namespace

// ---- Header

TEST(Header, FieldsLieAtTheirOffsets) {
    TBookHeader h = SmallBook().Header;
    std::vector<uint8_t> bytes = EncodeHeader(h);
    // The last field starts at 0x63F and takes four bytes, so the header ends at 0x643, which is
    // 1603.
    ASSERT_EQ(bytes.size(), 1603u);

    struct Field {
        size_t At;
        int32_t Value;
    };
    // Single bytes at 0x635 and 0x63A push the fields after them to unaligned offsets, so 0x636
    // and 0x63B are right as they stand.
    for (Field f : {Field{0x404, 800}, {0x408, 600}, {0x40C, 30}, {0x410, 40}, {0x414, 430}, {0x418, 50},
                    {0x420, 1}, {0x424, 0x10002}, {0x636, 1}, {0x63B, 0x00C0FFEE}, {0x63F, 1}})
        EXPECT_EQ(Int32At(bytes, f.At), f.Value) << "at 0x" << std::hex << f.At;
    EXPECT_EQ(bytes[0x430], 77);
    EXPECT_EQ(bytes[0x431], 0x11);
    EXPECT_EQ(bytes[0x433], 0x33);
    EXPECT_EQ(bytes[0x635], 1);
    EXPECT_EQ(bytes[0x63A], 1);
    // The title's length byte: "A Small Book" has 12 characters. The edition's length byte
    // likewise sits at 0x300, with its text from 0x301.
    EXPECT_EQ(bytes[0x000], 12);
    EXPECT_EQ(std::string(bytes.begin() + 0x301, bytes.begin() + 0x306), "First");

    TMemFile source = StreamOf(bytes);
    TBookHeader read;
    ReadHeader(source, read);
    EXPECT_EQ(source.Position(), 1603);
    EXPECT_EQ(read.Title, "A Small Book");
    EXPECT_EQ(read.Author, "An Author");
    EXPECT_EQ(read.Publisher, "A Publisher");
    EXPECT_EQ(read.Edition, "First");
    EXPECT_EQ(read.Width, 800);
    EXPECT_EQ(read.Height, 600);
    EXPECT_EQ(read.LeftMargin, 30);
    EXPECT_EQ(read.TopMargin, 40);
    EXPECT_EQ(read.RightMargin, 430);
    EXPECT_EQ(read.BottomMargin, 50);
    EXPECT_EQ(read.BackgroundImage, 1);
    EXPECT_EQ(read.DigitImageBase, 0x10002);
    EXPECT_EQ(read.GlyphTransparency, 77);
    // The first key colour byte ends up lowest in the pixel: 0x11, 0x22, 0x33 give 0x332211.
    EXPECT_EQ(read.GlyphKeyPixel(), 0x332211u);
    EXPECT_EQ(read.PrintEnabled, 1);
    EXPECT_EQ(read.FirstPairedPage, 1);
    EXPECT_EQ(read.FoldLine, 1);
    EXPECT_EQ(read.FoldLineColour, 0x00C0FFEE);
    EXPECT_EQ(read.AboutDisabled, 1);
}

TEST(Header, TextsTakeTheirLengthByteAndIgnoreTheRest) {
    // With 'x' in every other byte there is no terminating zero to stop at, so only the length
    // byte can end a text. The author's 255 characters reach 0x1FF, right up to the publisher's
    // length byte at 0x200.
    std::vector<uint8_t> bytes(1603, 'x');
    bytes[0x000] = 0;
    bytes[0x100] = 255;
    bytes[0x200] = 3;
    TBookHeader h = ParseHeader(bytes);
    EXPECT_EQ(h.Title, "");
    EXPECT_EQ(h.Author, std::string(255, 'x'));
    EXPECT_EQ(h.Publisher, "xxx");
}

// The message names its section once, whatever reader found the fault.
TEST(Header, AShortSourceFailsNamingTheHeaderOnce) {
    // 1602 is one byte short. Both sizes report byte 0 because the whole header is asked for at
    // once, not field by field.
    for (const size_t size : {size_t(10), size_t(1602)}) {
        TMemFile source = StreamOf(std::vector<uint8_t>(size, 0));
        TBookHeader h;
        try {
            ReadHeader(source, h);
            ADD_FAILURE() << size << " bytes were read as a header";
        } catch (const TBookError& error) {
            EXPECT_EQ(std::string(error.what()), "header: needs 1603 bytes, " + std::to_string(size) + " left at byte 0");
        }
    }
}

// ---- Page index and styles block

class Container : public ::testing::TestWithParam<TExtraBlockPlace> {};

TEST_P(Container, IndexHasOneEntryMoreThanPagesAndStylesFollowTheLastEntrysBlock) {
    TBookDescription book = SmallBook(3);
    book.ExtraBlock = GetParam();
    TWrittenBook written = WriteBookWithLayout(book);
    TPtrFile source(written.Bytes.data(), static_cast<int32_t>(written.Bytes.size()));

    source.Seek(written.IndexAt);
    std::vector<int32_t> index = ReadPageIndex(source);
    ASSERT_EQ(index.size(), 4u) << "three pages and the extra entry";
    // The last entry is no page: it is the offset of the extra block, and the styles block begins
    // where that block ends.
    EXPECT_EQ(index, written.BlockOffsets);

    SkipToStyles(source, index.back());
    EXPECT_EQ(source.Position(), written.StylesAt);
    TMemFile styles;
    ReadBlock(source, styles, "styles block");
    EXPECT_EQ(styles.Data, EncodeStylesContent(book.Styles));
    EXPECT_EQ(Int32At(styles.Data, 0), 7) << "five built-in records and the book's two";

    if (GetParam() == TExtraBlockPlace::BeforePages) {
        EXPECT_LT(source.Position(), static_cast<int32_t>(written.Bytes.size())) << "pages follow the styles block";
    }
}

TEST_P(Container, PageBlocksDecodeToTheirRecords) {
    TBookDescription book = SmallBook(3);
    book.ExtraBlock = GetParam();
    TWrittenBook written = WriteBookWithLayout(book);
    TPtrFile source(written.Bytes.data(), static_cast<int32_t>(written.Bytes.size()));
    // The loop runs over the pages and not over BlockOffsets, which has the extra block's offset
    // as one more entry.
    for (size_t p = 0; p < book.Pages.size(); ++p) {
        source.Seek(written.BlockOffsets[p]);
        TMemFile raw, content;
        // A page is wrapped twice. The outer read checks the flag and takes out the framed bytes,
        // and the inner read unpacks those into the record. The rewind between them makes the
        // inner read start at its own length field.
        ReadContentBlock(source, raw);
        raw.Seek(0);
        ReadBlock(raw, content);
        EXPECT_EQ(content.Data, EncodePageContent(book.Pages[p])) << "page " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(ExtraBlock, Container,
                         ::testing::Values(TExtraBlockPlace::AfterPages, TExtraBlockPlace::BeforePages));

TEST(PageIndex, DamagedIndexesFailAtTheFaultyEntry) {
    std::vector<uint8_t> book = WriteBook(SmallBook(2));
    const int32_t size = static_cast<int32_t>(book.size());
    struct Case {
        const char* Name;
        std::vector<int32_t> Index;
        int64_t Offset;  // relative to the index
    };
    // Each index is a count followed by its entries, so the count lies at 0, the first entry at 4
    // and the second at 8, and the error must point there. A count of 100000 would need 400000
    // bytes. An entry of size - 4 leaves four bytes, while the flag and the length of a block take
    // five.
    for (const Case& c : {Case{"no entries", {0}, 0},
                          Case{"negative count", {-3}, 0},
                          Case{"count larger than the bytes", {100000, 0}, 0},
                          Case{"negative offset", {2, 0, -1}, 8},
                          Case{"offset at the very end", {2, 0, size}, 8},
                          Case{"no room for the block framing", {2, size - 4, 0}, 4}}) {
        auto bytes = book;
        // The longest case writes three values, 12 bytes, so it fits well inside the 64 bytes of
        // the tail.
        const int32_t at = size - 64;  // overwrite the tail: only the index matters here
        for (size_t i = 0; i < c.Index.size(); ++i) PutInt32At(bytes, size_t(at) + 4 * i, c.Index[i]);
        TPtrFile source(bytes.data(), size);
        source.Seek(at);
        try {
            ReadPageIndex(source);
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const TBookError& error) {
            EXPECT_EQ(error.Where(), "page index") << c.Name;
            EXPECT_EQ(error.Offset(), at + c.Offset) << c.Name << ": " << error.what();
        }
    }
}

TEST(ContentBlock, AFlagOtherThanZeroOrALengthPastTheEndFails) {
    auto block = ContentBlock(EncodePageContent({}));
    auto flagged = block;
    flagged[0] = 1;
    auto tooLong = block;
    // The length follows the flag byte. Only size - 5 bytes lie behind both, so a length of the
    // full size runs five bytes past the end.
    PutInt32At(tooLong, 1, static_cast<int32_t>(block.size()));
    for (const auto& bytes : {flagged, tooLong}) {
        TMemFile source = StreamOf(bytes), raw;
        EXPECT_THROW(ReadContentBlock(source, raw), TBookError);
        EXPECT_THROW(SkipToStyles(source, 0), TBookError);
    }
    TMemFile source = StreamOf(block);
    // An offset equal to the size is one past the last byte and must be refused as well.
    EXPECT_THROW(SkipToStyles(source, static_cast<int32_t>(block.size())), TBookError) << "offset outside";
}

// ---- Anchors

TEST(Anchors, ReadReplacesTheListAndCountZeroEmptiesIt) {
    // The old entry shows whether reading replaces the list or merely appends to it.
    AnchorList = {{"stale", 9}};
    // An empty name and a page of -1 are both accepted: the reader checks the framing, not whether
    // the page exists.
    TMemFile content = StreamOf(EncodeAnchorsContent({{"one", 3}, {"", 0}, {"three", -1}}));
    ReadAnchors(content);
    ASSERT_EQ(AnchorList.size(), 3u);
    EXPECT_EQ(AnchorList[0].Name, "one");
    EXPECT_EQ(AnchorList[0].Page, 3);
    EXPECT_EQ(AnchorList[1].Name, "");
    EXPECT_EQ(AnchorList[2].Page, -1);

    TMemFile none = StreamOf(EncodeAnchorsContent({}));
    ReadAnchors(none);
    EXPECT_TRUE(AnchorList.empty());
}

TEST(Anchors, DamagedCountsAndLengthsFailAndKeepTheList) {
    auto good = EncodeAnchorsContent({{"abc", 1}});  // count, length 3, "abc", page
    auto with = [&](size_t at, int32_t value) {
        auto bytes = good;
        PutInt32At(bytes, at, value);
        return bytes;
    };
    auto cut = good;
    cut.resize(cut.size() - 1);
    // The count lies at 0, the name length at 4, the name at 8 and the page at 11, 15 bytes in
    // all. A count of 2 asks for a second anchor behind the end. A length of 4 swallows one byte
    // of the page and leaves three for it. The length 0x7FFFFFFF must not slip through by
    // overflowing a sum.
    for (const auto& bytes : {with(0, 2), with(0, -1), with(4, 4), with(4, -1), with(4, 0x7FFFFFFF), cut}) {
        // Filled anew for each case, so that a list changed by one case cannot hide what the next
        // one does.
        AnchorList = {{"kept", 1}};
        TMemFile content = StreamOf(bytes);
        EXPECT_THROW(ReadAnchors(content), TBookError);
        ASSERT_EQ(AnchorList.size(), 1u);
        EXPECT_EQ(AnchorList[0].Name, "kept");
    }
}

// ---- Where the book comes from

class BookSource : public ::testing::Test {
protected:
    TTempDir Dir;
};

TEST_F(BookSource, AttachedBytesWinOverBookBin) {
    WriteFileBytes(Dir / "book.bin", {9, 9, 9});
    const std::vector<uint8_t> attached = {1, 2, 3, 4, 5};
    std::unique_ptr<TFile> source = OpenBookSource(attached, Dir / "book.bin");
    ASSERT_TRUE(dynamic_cast<TPtrFile*>(source.get()));
    EXPECT_EQ(source->Size(), 5);
    EXPECT_EQ(source->Position(), 0);
    uint8_t first = 0;
    source->Read(&first, 1);
    EXPECT_EQ(first, 1);
}

TEST_F(BookSource, WithoutAttachedBytesBookBinIsRead) {
    WriteFileBytes(Dir / "book.bin", {9, 8, 7});
    std::unique_ptr<TFile> source = OpenBookSource({}, Dir / "book.bin");
    EXPECT_EQ(source->Size(), 3);
    uint8_t first = 0;
    source->Read(&first, 1);
    EXPECT_EQ(first, 9);
}

// The development fallbacks in order: the first file that exists is read,
// and the failure names every one looked for.
TEST_F(BookSource, FallbackFilesAreTriedInOrder) {
    WriteFileBytes(Dir / "second.bin", {4, 4});
    // The empty path in the middle is passed over and does not end the search.
    const std::vector<std::string> paths = {Dir / "first.bin", "", Dir / "second.bin"};
    EXPECT_EQ(OpenBookSource({}, paths)->Size(), 2);
    // Now that the first file exists it wins over the second, which the size of 3 instead of 2
    // shows.
    WriteFileBytes(Dir / "first.bin", {1, 1, 1});
    EXPECT_EQ(OpenBookSource({}, paths)->Size(), 3);
    try {
        OpenBookSource({}, std::vector<std::string>{Dir / "a.bin", Dir / "b.bin"});
        FAIL() << "no source was found";
    } catch (const TBookError& error) {
        EXPECT_NE(std::string(error.what()).find("a.bin or " + Dir / "b.bin"), std::string::npos) << error.what();
    }
    // Looking for a file must not create it, as opening one for writing would.
    EXPECT_FALSE(std::filesystem::exists(Dir / "a.bin"));
}

TEST_F(BookSource, NoSourceFailsAndCreatesNothing) {
    EXPECT_THROW(OpenBookSource({}, Dir / "book.bin"), TBookError);
    // A directory under the wanted name exists but does not count as a book.
    std::filesystem::create_directory(Dir / "folder.bin");
    EXPECT_THROW(OpenBookSource({}, Dir / "folder.bin"), TBookError);
    {
        // The search without arguments runs inside the temporary directory, so that files lying
        // where the tests were started cannot be picked up.
        TWorkingDirectory inDir(Dir.Path);
        EXPECT_THROW(OpenBookSource(), TBookError) << "a test program carries no book";
    }
    EXPECT_FALSE(std::filesystem::exists(Dir / "book.bin"));
}
