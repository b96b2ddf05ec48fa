// Books made to hurt the reader: each is refused, or its page shows empty,
// with the memory it made the reader hold counted, and books exactly at each
// limit still open. The compressed streams that expand to hundreds of
// megabytes are kept as files under data/ (compressing that much here would
// take seconds).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/BookError.h"
#include "base/BookLimits.h"
#include "base/bzip2decoder.h"
#include "book/anchorz.h"
#include "book/bookclass.h"
#include "book/bookstyle.h"
#include "book/imageclass.h"
#include "hostile/allocation_peak.h"
#include "tools/bookwriter.h"

namespace {

constexpr uint16_t kFirstBookStyle = 5;
constexpr uint16_t kPictureStyle = 1;
constexpr uint16_t kGlyphStyle = 2;
constexpr int64_t kSmallBytes = 1 * kMiB;  // what a refused book may cost at most
// The own bzip2 decoder's working memory, which this count sees; the library
// takes as much for the same stream through malloc, which it does not.
constexpr int64_t kBzip2DecoderBytes = int64_t(kBzip2MostWorkingBytes);

std::vector<uint8_t> DataFile(const std::string& name) {
    const auto path = std::filesystem::path(__FILE__).parent_path() / "data" / name;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing test data " + path.string());
    return {std::istreambuf_iterator<char>(in), {}};
}

// A plain page-wide book of one page of text.
TBookDescription PlainBook() {
    TBookDescription book;
    book.Header.Title = "Hostile";
    book.Header.Width = 300;
    book.Header.Height = 200;
    book.Header.LeftMargin = book.Header.RightMargin = 20;
    book.Header.TopMargin = 20;
    book.Header.BottomMargin = 30;
    book.Header.BackgroundImage = -1;
    book.Styles = {{"Arial", 0, 12, 0, 1, ""}};
    book.Pages = {{{{0, 20, 15, 5, 0, 0, 0, TextItems("text", kFirstBookStyle)}}}};
    return book;
}

// An image record whose pixel block is given as it is stored.
std::vector<uint8_t> ImageRecord(int32_t width, int32_t height, const std::vector<uint8_t>& compressedPixels) {
    TByteWriter w;
    w.Int32(0);  // ascent
    w.Byte(0);   // overhang
    w.Int32(static_cast<int32_t>(compressedPixels.size()));
    w.Int32(width);
    w.Int32(height);
    w.Bytes(compressedPixels);
    return std::move(w.Data);
}

std::vector<uint8_t> ImagesContent(const std::vector<std::vector<uint8_t>>& records) {
    TByteWriter w;
    w.Int32(static_cast<int32_t>(records.size()));
    for (const auto& record : records) w.Bytes(record);
    return std::move(w.Data);
}

std::vector<uint8_t> Assembled(const TBookBlocks& blocks) { return AssembleBook(blocks).Bytes; }

std::vector<uint8_t> WithImagesContent(const std::vector<uint8_t>& content) {
    TBookBlocks blocks = BlocksOf(PlainBook());
    blocks.Images = CompressedBlock(content);
    return Assembled(blocks);
}

// What loading a book did: the refusal, if any, and the most it held.
struct TLoad {
    std::optional<TBookError> Error;
    int64_t Peak = 0;
};

TLoad Load(TBook& book, std::vector<uint8_t> bytes) {
    auto source = std::make_unique<TMemFile>();
    source->Data = std::move(bytes);
    TLoad load;
    TAllocationPeak peak;
    try {
        LoadBook(book, std::move(source));
    } catch (const TBookError& error) {
        load.Error = error;
    }
    load.Peak = peak.Bytes();
    return load;
}

// The first page shown, and the most its decoding held.
struct TShown {
    TPage* Page = nullptr;
    int64_t Peak = 0;
};

TShown ShowFirstPage(TBook& book) {
    TAllocationPeak peak;
    TShown shown;
    shown.Page = book.CurrentContent();
    shown.Peak = peak.Bytes();
    return shown;
}

std::string Limit(int64_t limit) { return "limit of " + std::to_string(limit); }

// Test books of many equal records are given varied bytes where the reader
// does not care: bzip2 takes seconds over long repetitions.
class TVariety {
public:
    uint32_t Next() { return State = State * 1664525u + 1013904223u; }
    std::string Letters(size_t n) {
        std::string text;
        for (size_t i = 0; i < n; ++i) text += char('a' + Next() % 26);
        return text;
    }

private:
    uint32_t State = 12345;
};

class HostileBook : public ::testing::Test {
protected:
    void TearDown() override {
        TBook().Clear();
        AnchorList.clear();
    }
    TBook Book;
};

// ---- The books of the issue, one by one

TEST_F(HostileBook, SixteenPicturesOf256MBEachAreRefusedBeforeAnyIsDecoded) {
    const std::vector<uint8_t> zeros = DataFile("zeros-256m.bz2");  // 8192 x 8192 black pixels
    std::vector<std::vector<uint8_t>> records(16, ImageRecord(8192, 8192, zeros));
    const std::vector<uint8_t> bytes = WithImagesContent(ImagesContent(records));
    ASSERT_LT(bytes.size(), 8000u);
    const TLoad load = Load(Book, bytes);
    ASSERT_TRUE(load.Error);
    EXPECT_EQ(load.Error->Where(), "images block");
    EXPECT_NE(load.Error->What().find("image 1 brings the pictures to 134217728 pixels, more than the " +
                                      Limit(kMaxImagePixels)),
              std::string::npos)
        << load.Error->what();
    EXPECT_LT(load.Peak, kSmallBytes);
    EXPECT_TRUE(ImageList.empty());
}

// A record of one line of 67 000 000 items (268 MB) shows empty; so does a
// spread of two of them.
TEST_F(HostileBook, APageRecordOf67MillionItemsShowsEmpty) {
    const std::vector<uint8_t> huge = FramedContentBlock(FramedBlock(DataFile("page-of-67m-items.bz2")));
    TBookDescription description = PlainBook();
    description.Header.Width = 600;
    description.Header.RightMargin = 320;
    description.Header.FirstPairedPage = 0;
    description.Pages.resize(3, description.Pages[0]);
    TBookBlocks blocks = BlocksOf(description);
    blocks.Pages[0] = blocks.Pages[1] = huge;
    const std::vector<uint8_t> bytes = Assembled(blocks);
    ASSERT_LT(bytes.size(), 3000u);
    ASSERT_FALSE(Load(Book, bytes).Error);

    TAllocationPeak peak;
    TPage* left = Book.CurrentContent();
    const std::string leftError = Book.PageError;
    TPage* right = Book.FacingContent();
    EXPECT_TRUE(left->Lines.empty());
    EXPECT_TRUE(right->Lines.empty());
    EXPECT_NE(leftError.find("page 0: page content block: block decompresses to more than 4194304 bytes"),
              std::string::npos)
        << leftError;
    EXPECT_NE(Book.PageError.find("page 1: "), std::string::npos) << Book.PageError;
    EXPECT_LE(peak.Bytes(), 2 * kMaxPageRecordBytes * 3 / 2 + kSmallBytes) << "each stops where its record passes the limit";

    Book.PageError.clear();
    Book.GoToPage(2);
    EXPECT_EQ(Book.CurrentContent()->Lines.size(), 1u) << "the rest of the book stays readable";
    EXPECT_EQ(Book.PageError, "");
}

TEST_F(HostileBook, TwoHundredThousandDistinctStylesAreRefusedAtTheLimit) {
    TVariety variety;
    std::vector<TStyleDescription> styles;
    for (int32_t s = 0; s < 200000; ++s) styles.push_back({"", 0, s + 1, int32_t(variety.Next()), 1, ""});
    TBookBlocks blocks = BlocksOf(PlainBook());
    blocks.Styles = CompressedBlock(EncodeStylesContent(styles));
    const TLoad load = Load(Book, Assembled(blocks));
    ASSERT_TRUE(load.Error);
    EXPECT_EQ(load.Error->Where(), "styles block");
    EXPECT_NE(load.Error->What().find("style 65536 is one more than the " + Limit(kMaxStyles) + " distinct styles"),
              std::string::npos)
        << load.Error->what();
    EXPECT_LT(load.Peak, 4 * kMaxStylesBlockBytes);
}

// Glyph styles with the same link are one style whatever their fonts.
TEST_F(HostileBook, TwoHundredThousandStylesThatMergeOpen) {
    TVariety variety;
    std::vector<TStyleDescription> styles;
    for (int32_t s = 0; s < 200000; ++s)
        styles.push_back({variety.Letters(2), uint8_t(variety.Next()), int32_t(variety.Next()), int32_t(variety.Next()),
                          KindGlyph, "#" + std::to_string(s % 20)});
    TBookBlocks blocks = BlocksOf(PlainBook());
    blocks.Styles = CompressedBlock(EncodeStylesContent(styles));
    const TLoad load = Load(Book, Assembled(blocks));
    ASSERT_FALSE(load.Error) << load.Error->what();
    EXPECT_EQ(StyleTable.size(), size_t(BuiltInStyles + 20));
    EXPECT_LT(load.Peak, 2 * kMaxStylesBlockBytes);
}

// A bzip2 stream of 4 GB of zeros in 3 KB, in each block that holds it.
TEST_F(HostileBook, AStreamThatExpandsTo4GBStopsAtEachBlocksLimit) {
    const std::vector<uint8_t> bomb = FramedBlock(DataFile("zeros-4g.bz2"));
    const struct {
        const char* Section;
        int64_t Limit;
        std::function<void(TBookBlocks&)> Place;
    } cases[] = {
        {"anchors block", kMaxAnchorsBlockBytes, [&](TBookBlocks& b) { b.Anchors = bomb; }},
        {"styles block", kMaxStylesBlockBytes, [&](TBookBlocks& b) { b.Styles = bomb; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Section);
        TBookBlocks blocks = BlocksOf(PlainBook());
        c.Place(blocks);
        const TLoad load = Load(Book, Assembled(blocks));
        ASSERT_TRUE(load.Error);
        EXPECT_EQ(load.Error->Where(), c.Section);
        EXPECT_EQ(load.Error->What(), "block decompresses to more than " + std::to_string(c.Limit) + " bytes");
        EXPECT_LE(load.Peak, c.Limit * 3 / 2 + kBzip2DecoderBytes + kSmallBytes);
    }

    TBookBlocks blocks = BlocksOf(PlainBook());
    blocks.Pages[0] = FramedContentBlock(bomb);
    ASSERT_FALSE(Load(Book, Assembled(blocks)).Error);
    const TShown shown = ShowFirstPage(Book);
    EXPECT_TRUE(shown.Page->Lines.empty());
    EXPECT_NE(Book.PageError.find("more than " + std::to_string(kMaxPageRecordBytes) + " bytes"), std::string::npos)
        << Book.PageError;
    EXPECT_LE(shown.Peak, kMaxPageRecordBytes * 3 / 2 + kBzip2DecoderBytes + kSmallBytes);
}

// The images block may hold every picture's compressed pixels, so it stops
// only at the largest limit of all, after a quarter of a gigabyte.
TEST_F(HostileBook, AStreamThatExpandsTo4GBAsTheImagesBlockStopsAtItsLimit) {
    TBookBlocks blocks = BlocksOf(PlainBook());
    blocks.Images = FramedBlock(DataFile("zeros-4g.bz2"));
    const TLoad load = Load(Book, Assembled(blocks));
    ASSERT_TRUE(load.Error);
    EXPECT_EQ(load.Error->Where(), "images block");
    EXPECT_EQ(load.Error->What(), "block decompresses to more than " + std::to_string(kMaxDecompressedBytes) + " bytes");
    EXPECT_LE(load.Peak, kMaxDecompressedBytes * 3 / 2 + kSmallBytes);
}

// ---- Running out of memory

// A book within its limits on a machine without the memory for it is not a
// damaged book: the error says what happened, and where.
TEST_F(HostileBook, RunningOutOfMemoryWhileDecompressingIsReportedAsSuch) {
    TBookBlocks blocks = BlocksOf(PlainBook());
    blocks.Styles = FramedBlock(DataFile("zeros-4g.bz2"));
    auto source = std::make_unique<TMemFile>();
    source->Data = Assembled(blocks);
    try {
        TAllocationLimit limit(kMiB);
        LoadBook(Book, std::move(source));
        FAIL() << "the book loaded";
    } catch (const TOutOfMemory& error) {
        EXPECT_EQ(error.Where(), "styles block");
        EXPECT_GT(error.Bytes(), kMiB);
        EXPECT_EQ(std::string(error.what()), "styles block: out of memory for " + std::to_string(error.Bytes()) + " bytes");
    }

    blocks = BlocksOf(PlainBook());
    blocks.Pages[0] = FramedContentBlock(FramedBlock(DataFile("zeros-4g.bz2")));
    ASSERT_FALSE(Load(Book, Assembled(blocks)).Error);
    {
        TAllocationLimit limit(kMiB);
        EXPECT_TRUE(Book.CurrentContent()->Lines.empty());
    }
    EXPECT_NE(Book.PageError.find("page 0: page content block: out of memory for "), std::string::npos)
        << Book.PageError;
}

// ---- Exactly at each limit, and one past it

TEST_F(HostileBook, PicturesOfExactlyTheBooksPixelLimitOpen) {
    const std::vector<uint8_t> zeros = DataFile("zeros-256m.bz2");
    ASSERT_EQ(int64_t(8192) * 8192, kMaxImagePixels);
    const TLoad load = Load(Book, WithImagesContent(ImagesContent({ImageRecord(8192, 8192, zeros)})));
    ASSERT_FALSE(load.Error) << load.Error->what();
    ASSERT_EQ(ImageList.size(), 1u);
    EXPECT_EQ(ImageList[0]->Width(), 8192);
    // Decoded at open or when first shown, the pixels, and nothing like a second copy.
    EXPECT_LE(load.Peak, 4 * kMaxImagePixels + kBzip2DecoderBytes + kSmallBytes);
    {
        TAllocationPeak decoding;
        EXPECT_EQ(ImageList[0]->Picture().GetPixel(8191, 8191), 0u);
        EXPECT_LE(decoding.Bytes(), 4 * kMaxImagePixels + kSmallBytes);
    }

    const std::vector<uint8_t> onePixel = CompressBytes({1, 2, 3, 0});
    const TLoad over =
        Load(Book, WithImagesContent(ImagesContent({ImageRecord(8192, 8192, zeros), ImageRecord(1, 1, onePixel)})));
    ASSERT_TRUE(over.Error);
    EXPECT_NE(over.Error->What().find(Limit(kMaxImagePixels)), std::string::npos) << over.Error->what();
    EXPECT_LT(over.Peak, kSmallBytes);
}

TEST_F(HostileBook, APictureSideOfExactlyTheLimitOpensAndOneMoreIsRefusedBeforeAllocating) {
    const std::vector<uint8_t> row = CompressBytes(std::vector<uint8_t>(size_t(kMaxImageSide) * 4, 0x40));
    for (const auto& [width, height] : {std::pair{kMaxImageSide, 1}, std::pair{1, kMaxImageSide}}) {
        const TLoad load = Load(Book, WithImagesContent(ImagesContent({ImageRecord(width, height, row)})));
        ASSERT_FALSE(load.Error) << load.Error->what();
        EXPECT_EQ(ImageList[0]->Width(), width);
    }
    const std::vector<uint8_t> longer = CompressBytes(std::vector<uint8_t>(size_t(kMaxImageSide + 1) * 4, 0x40));
    for (const auto& [width, height] : {std::pair{kMaxImageSide + 1, 1}, std::pair{1, kMaxImageSide + 1}}) {
        const TLoad load = Load(Book, WithImagesContent(ImagesContent({ImageRecord(width, height, longer)})));
        ASSERT_TRUE(load.Error);
        EXPECT_EQ(load.Error->Where(), "image stream");
        EXPECT_NE(load.Error->What().find("side over the " + Limit(kMaxImageSide)), std::string::npos)
            << load.Error->what();
        EXPECT_LT(load.Peak, kSmallBytes);
    }
}

// Pictures are decompressed when a page first shows them: damaged pixels
// refuse that page, with the error reading them at open would have given,
// and leave the other pages readable. The background and the page number's
// digits are drawn with every page and refuse the book.
TEST_F(HostileBook, ADamagedPictureRefusesOnlyThePagesThatShowIt) {
    const std::vector<uint8_t> good = ImageRecord(1, 1, CompressBytes({1, 2, 3, 0}));
    const std::vector<std::vector<uint8_t>> damaged = {
        ImageRecord(1, 1, CompressBytes({1, 2, 3, 0, 4, 5, 6, 0})),  // two pixels for one
        ImageRecord(1, 1, {'n', 'o', 't', ' ', 'b', 'z', 'i', 'p'}),
    };
    constexpr int32_t kNoDigits = 100;  // past the pictures
    for (const std::vector<uint8_t>& record : damaged) {
        const std::vector<uint8_t> images = ImagesContent({good, record});
        TBookDescription description = PlainBook();
        description.Header.DigitImageBase = kNoDigits;
        const TLineDescription text = description.Pages[0].Lines[0];
        TLineDescription picture{0, 20, 15, 5, 0, 0, 0, {{1, kPictureStyle}}};
        description.Pages = {{{text}}, {{text, picture}}, {{picture}}, {{{0, 20, 15, 5, 0, 0, 0, {{0, kPictureStyle}}}}}};
        TBookBlocks blocks = BlocksOf(description);
        blocks.Images = CompressedBlock(images);
        const std::vector<uint8_t> bytes = Assembled(blocks);

        // What reading the damaged stream where it lies in the images block raises.
        TPtrFile content(images.data(), int32_t(images.size()));
        content.Seek(int32_t(4 + good.size() + 5));  // count, the first record, ascent and overhang
        std::string atOnce;
        try {
            TXif().LoadFromStream(content);
        } catch (const TBookError& error) {
            atOnce = error.what();
        }
        ASSERT_NE(atOnce, "");

        ASSERT_FALSE(Load(Book, bytes).Error);
        // Pictures let go between the turns are decoded again by the pages that show them.
        for (int32_t page : {0, 1, 2, 3, 1, 3, 2}) {
            SCOPED_TRACE(page);
            Book.PageError.clear();
            Book.GoToPage(page);
            const bool refused = page == 1 || page == 2;
            EXPECT_EQ(Book.CurrentContent()->Lines.empty(), refused);
            EXPECT_EQ(Book.PageError, refused ? "page " + std::to_string(page) + ": " + atOnce : "");
            EXPECT_EQ(ImageList[0]->PictureHeld(), page == 3);
            EXPECT_FALSE(ImageList[1]->PictureHeld());
            Book.ReleasePictures();
        }
        // The digits' pictures are the item codes base + 0 to 9, in 16 bits: -8 + 9 is picture 1.
        for (const auto& [background, digits] : {std::pair{1, kNoDigits}, std::pair{-1, -8}}) {
            description.Header.BackgroundImage = background;
            description.Header.DigitImageBase = digits;
            TBookBlocks drawnEverywhere = BlocksOf(description);
            drawnEverywhere.Images = blocks.Images;
            const TLoad load = Load(Book, Assembled(drawnEverywhere));
            ASSERT_TRUE(load.Error);
            EXPECT_EQ(std::string(load.Error->what()), atOnce);
        }
    }
}

TEST_F(HostileBook, ExactlyTheMostPicturesOpen) {
    const std::vector<uint8_t> none = CompressBytes({});
    TVariety variety;
    std::vector<std::vector<uint8_t>> records;
    for (int32_t i = 0; i <= kMaxImages; ++i) {
        records.push_back(ImageRecord(0, 0, none));
        records.back()[0] = uint8_t(variety.Next());  // the ascent
    }
    for (int32_t count : {kMaxImages, kMaxImages + 1}) {
        SCOPED_TRACE(count);
        const TLoad load = Load(Book, WithImagesContent(ImagesContent({records.begin(), records.begin() + count})));
        EXPECT_EQ(bool(load.Error), count > kMaxImages);
        if (load.Error) {
            EXPECT_NE(load.Error->What().find(Limit(kMaxImages)), std::string::npos) << load.Error->what();
        }
    }
}

// Page records of exactly the limit: four long lines of 1 048 546 items in
// all, or 127 100 lines of one item each (where each line costs the most).
TEST_F(HostileBook, APageRecordOfExactlyTheLimitShowsAndOneByteMoreShowsEmpty) {
    auto record = [](int32_t lines) {
        TVariety variety;  // in the widths, which the reader measures again
        TPageDescription page;
        const int64_t items = (kMaxPageRecordBytes - 4 - 29 * int64_t(lines)) / 4;
        for (int32_t line = 0; line < lines; ++line) {
            const auto count = size_t(items / lines + (line < items % lines ? 1 : 0));
            page.Lines.push_back(
                {int32_t(variety.Next()), 10, 8, 2, 0, 0, 0, std::vector<TItemDescription>(count)});
        }
        return EncodePageContent(page);
    };
    for (int32_t lines : {4, 127100}) {
        SCOPED_TRACE(lines);
        const std::vector<uint8_t> exact = record(lines);
        ASSERT_EQ(int64_t(exact.size()), kMaxPageRecordBytes);
        TBookBlocks blocks = BlocksOf(PlainBook());
        blocks.Pages[0] = ContentBlock(exact);
        ASSERT_FALSE(Load(Book, Assembled(blocks)).Error);
        const int64_t before = AllocatedBytes();
        const TShown shown = ShowFirstPage(Book);
        EXPECT_EQ(Book.PageError, "");
        ASSERT_EQ(shown.Page->Lines.size(), size_t(lines));
        EXPECT_LE(shown.Peak, kPageDecodeFactor * kMaxPageRecordBytes);
        EXPECT_LE(AllocatedBytes() - before, kPageHeldFactor * kMaxPageRecordBytes) << "what a shown page keeps";

        std::vector<uint8_t> longer = exact;
        longer.push_back(0);
        blocks.Pages[0] = ContentBlock(longer);
        ASSERT_FALSE(Load(Book, Assembled(blocks)).Error);
        EXPECT_TRUE(ShowFirstPage(Book).Page->Lines.empty());
        EXPECT_NE(Book.PageError.find("more than " + std::to_string(kMaxPageRecordBytes) + " bytes"),
                  std::string::npos)
            << Book.PageError;
        Book.PageError.clear();
    }
}

// 256 pictures of a megapixel each cover the limit; one glyph pixel more is too much.
TEST_F(HostileBook, APageDrawingExactlyItsLimitShowsAndOnePixelMoreShowsEmpty) {
    const std::vector<uint8_t> megapixel = CompressBytes(std::vector<uint8_t>(size_t(4) * 1024 * 1024, 0x80));
    const std::vector<uint8_t> onePixel = CompressBytes({9, 9, 9, 0});
    const std::vector<uint8_t> images =
        ImagesContent({ImageRecord(1024, 1024, megapixel), ImageRecord(1, 1, onePixel)});
    ASSERT_EQ(256 * kMiB, kMaxPageDrawnPixels);
    for (bool over : {false, true}) {
        SCOPED_TRACE(over);
        TBookDescription description = PlainBook();
        TLineDescription line{0, 20, 15, 5, 0, 0, 0, std::vector<TItemDescription>(256, {0, kPictureStyle})};
        if (over) line.Items.push_back({1, kGlyphStyle});
        description.Pages = {{{line}}};
        TBookBlocks blocks = BlocksOf(description);
        blocks.Images = CompressedBlock(images);
        ASSERT_FALSE(Load(Book, Assembled(blocks)).Error);
        const TShown shown = ShowFirstPage(Book);
        EXPECT_EQ(shown.Page->Lines.empty(), over);
        if (over) {
            EXPECT_NE(Book.PageError.find("the items cover more than the " + Limit(kMaxPageDrawnPixels)),
                      std::string::npos)
                << Book.PageError;
        }
        Book.PageError.clear();
    }
}

TEST_F(HostileBook, ExactlyTheMostStylesOpen) {
    for (int32_t extra : {0, 1}) {
        SCOPED_TRACE(extra);
        TVariety variety;
        std::vector<TStyleDescription> styles;
        for (int32_t s = 0; s < kMaxStyles - BuiltInStyles + extra; ++s)
            styles.push_back({"", 0, s + 1, int32_t(variety.Next()), 1, ""});
        TBookBlocks blocks = BlocksOf(PlainBook());
        blocks.Styles = CompressedBlock(EncodeStylesContent(styles));
        const TLoad load = Load(Book, Assembled(blocks));
        EXPECT_EQ(bool(load.Error), extra > 0);
        if (!load.Error) {
            EXPECT_EQ(StyleTable.size(), size_t(kMaxStyles));
        }
    }
}

TEST_F(HostileBook, ExactlyTheMostAnchorsOpen) {
    for (int32_t extra : {0, 1}) {
        SCOPED_TRACE(extra);
        TBookBlocks blocks = BlocksOf(PlainBook());
        TVariety variety;
        std::vector<TAnchor> anchors;
        for (int32_t a = 0; a < kMaxAnchors + extra; ++a) anchors.push_back({variety.Letters(3), a});
        blocks.Anchors = CompressedBlock(EncodeAnchorsContent(anchors));
        const TLoad load = Load(Book, Assembled(blocks));
        EXPECT_EQ(bool(load.Error), extra > 0);
        if (load.Error) {
            EXPECT_EQ(load.Error->Where(), "anchors block");
            EXPECT_NE(load.Error->What().find(Limit(kMaxAnchors)), std::string::npos) << load.Error->what();
        } else {
            EXPECT_EQ(AnchorList.size(), size_t(kMaxAnchors));
        }
    }
}

// An anchor whose name fills the anchors block to exactly its limit.
TEST_F(HostileBook, AnAnchorsBlockOfExactlyItsLimitOpens) {
    const std::string name(size_t(kMaxAnchorsBlockBytes - 12), 'n');
    TBookBlocks blocks = BlocksOf(PlainBook());
    const std::vector<uint8_t> content = EncodeAnchorsContent({{name, 0}});
    ASSERT_EQ(int64_t(content.size()), kMaxAnchorsBlockBytes);
    blocks.Anchors = CompressedBlock(content);
    const TLoad load = Load(Book, Assembled(blocks));
    ASSERT_FALSE(load.Error) << load.Error->what();
    EXPECT_EQ(AnchorList.at(0).Name.size(), name.size());
}

// Every page names the same content block: the index alone makes the pages.
TEST_F(HostileBook, ExactlyTheMostPagesOpen) {
    for (int32_t extra : {0, 1}) {
        SCOPED_TRACE(extra);
        const TBookDescription description = PlainBook();
        const TWrittenBook plain = WriteBookWithLayout(description);
        const int32_t pages = kMaxPages + extra;
        TByteWriter w;
        w.Bytes(plain.Bytes.data(), size_t(plain.IndexAt));
        const auto blockAt = static_cast<int32_t>(plain.IndexAt + 4 + 4 * (int64_t(pages) + 1));
        w.Int32(pages + 1);
        for (int32_t p = 0; p <= pages; ++p) w.Int32(blockAt);
        const std::vector<uint8_t> page = ContentBlock(EncodePageContent(description.Pages[0]));
        w.Bytes(page);
        w.Bytes(CompressedBlock(EncodeStylesContent(description.Styles)));
        const TLoad load = Load(Book, std::move(w.Data));
        EXPECT_EQ(bool(load.Error), extra > 0);
        if (load.Error) {
            EXPECT_EQ(load.Error->Where(), "page index");
            EXPECT_NE(load.Error->What().find(Limit(kMaxPages)), std::string::npos) << load.Error->what();
        } else {
            EXPECT_EQ(Book.Pages.size(), size_t(kMaxPages));
        }
    }
}

}  // namespace
