// The writer's records, read back field by field: fixtures are only as good as
// the bytes they hold.
#include <gtest/gtest.h>

#include "base/BZip2.h"
#include "base/Records.h"
#include "book/bookstyle.h"
#include "tools/bookwriter.h"
#include "support/mem_stream.h"

// The pixels are packed by themselves: unpacked they fill 24 bytes, 2 x 3 pixels of four bytes
// each. Width and height stay outside the packed data.
TEST(BookWriter, ImagesAreStoredBottomRowFirst) {
    // 2 x 3, rows top-down: (10, 11), (20, 21), (30, 31).
    TImageDescription image{2, 3, 4, 5, {0x10, 0x11, 0x20, 0x21, 0x30, 0x31}};
    TMemFile content = StreamOf(EncodeImagesContent({image}));
    TRecordReader reader(content, "images block");
    EXPECT_EQ(reader.Int32("count"), 1);
    EXPECT_EQ(reader.Int32("ascent"), 4);
    EXPECT_EQ(reader.Byte("overhang"), 5);
    int32_t length = reader.Int32("length");
    EXPECT_EQ(reader.Int32("width"), 2);
    EXPECT_EQ(reader.Int32("height"), 3);
    // The length counts the packed pixels alone, not the width and height that stand between it
    // and them, so taking exactly that many bytes ends the record.
    std::vector<uint8_t> compressed = reader.Block(length, "pixels");
    EXPECT_EQ(reader.Remaining(), 0);

    TDecompressed pixels = DecompressBuffer(compressed.data(), length, 0);
    ASSERT_EQ(pixels.Length, 24);
    TPtrFile raw(pixels.Data.get(), pixels.Length);
    TRecordReader pixelReader(raw, "pixels");
    for (uint32_t expected : {0x30u, 0x31u, 0x20u, 0x21u, 0x10u, 0x11u})
        EXPECT_EQ(static_cast<uint32_t>(pixelReader.Int32("pixel")), expected);
}

TEST(BookWriter, RejectsWhatNoContainerCanHold) {
    // A 2 x 2 image needs four pixels and gets three. The title below has 256 characters, one more
    // than its length byte can count.
    EXPECT_THROW(EncodeImageStream({2, 2, 0, 0, {1, 2, 3}}), std::invalid_argument);
    TBookHeader header;
    header.Title = std::string(256, 't');
    EXPECT_THROW(EncodeHeader(header), std::invalid_argument);
}

TEST(BookWriter, ALineOfThreeItemsTakes41BytesWithTheAlignmentAfterTheIndents) {
    TLineDescription line{100, 15, 12, 3, 7, 8, 2, {{65, 5}, {66, 6}, {67, 5}}};
    std::vector<uint8_t> record = EncodePageContent({{line}});
    // The line takes six Int32 fields (24), the alignment byte (1), the item count (4) and three
    // items of two UInt16 each (12), which makes 41. The 4 in front is the count of lines.
    ASSERT_EQ(record.size(), 4u + 41u);
    TMemFile content = StreamOf(record);
    TRecordReader reader(content, "page");
    EXPECT_EQ(reader.Int32("lines"), 1);
    for (int32_t expected : {100, 15, 12, 3, 7, 8}) EXPECT_EQ(reader.Int32("field"), expected);
    EXPECT_EQ(reader.Byte("alignment"), 2);
    EXPECT_EQ(reader.Int32("items"), 3);
    EXPECT_EQ(reader.UInt16("code"), 65);
    EXPECT_EQ(reader.UInt16("style"), 5);
}

TEST(BookWriter, TheStylesBlockGivesTheBooksStylesIndicesFromFive) {
    std::vector<TStyleDescription> styles = {
        {"Arial", TStyleFont::Bold, 10, 0x0000FF, KindChar, ""},
        {"", 0, 0, 0, KindPicture, "http://example.org/"},
        {"Times New Roman", TStyleFont::Italic, 12, 0, KindChar, "#end"},
    };
    TMemFile content = StreamOf(EncodeStylesContent(styles));
    TRecordReader reader(content, "styles block");
    int32_t count = reader.Int32("count");
    ASSERT_EQ(count, 8);
    std::vector<uint8_t> builtInKinds;
    // Five built-in records come before the book's own, which is why the first book style has
    // index 5.
    for (int i = 0; i < 5; ++i) {
        TStyle record;
        record.ReadFrom(content);
        EXPECT_TRUE(record.Font->Name.empty() && record.Font->Size == 0 && record.Link.empty());
        builtInKinds.push_back(record.Kind);
    }
    EXPECT_EQ(builtInKinds, (std::vector<uint8_t>{KindMark, KindPicture, KindGlyph, KindMark, KindMark}));
    // Back to the first record, just behind the four-byte count, since the loop above has used up
    // five records.
    content.Seek(4);

    // The style table is shared by the whole program. It is reset here so that indices start from
    // a known state, and again at the end so that no other test meets these styles.
    ResetStyles();
    TStyle scratch;
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < count; ++i) {
        scratch.ReadFrom(content);
        indices.push_back(TStyle::FindOrAdd(scratch));
    }
    // An empty font without a link matches style 0 whatever the kind.
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 0, 0, 0, 0, 5, 6, 7}));
    // Only three records were new, so the reset table already held five entries.
    ASSERT_EQ(StyleTable.size(), 8u);
    EXPECT_EQ(StyleTable[5]->Font->Name, "Arial");
    EXPECT_EQ(StyleTable[5]->Font->NameSum, NameSumOf("Arial"));
    EXPECT_EQ(StyleTable[5]->Font->Colour, 0x0000FF);
    EXPECT_EQ(StyleTable[6]->Link, "http://example.org/");
    EXPECT_EQ(StyleTable[7]->Font->Flags, TStyleFont::Italic);
    EXPECT_EQ(StyleTable[7]->Link, "#end");
    ResetStyles();
}
