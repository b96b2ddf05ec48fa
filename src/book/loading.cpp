#include "book/loading.h"

#include <climits>
#include <filesystem>
#include <system_error>

#include "base/BZip2.h"
#include "base/BookLimits.h"
#include "base/BookError.h"
#include "base/Records.h"
#include "book/anchorz.h"
#include "book/bookclass.h"
#include "book/bookstyle.h"
#include "book/imageclass.h"
#include "graphics/xif3.h"
#include "platform/platform.h"

// ---- Where the book comes from

std::unique_ptr<TFile> OpenBookSource() {
    return OpenBookSource(plat::AttachedBook(), {kBookFileName, std::string(plat::DevelopmentBookPath())});
}

namespace {

bool IsRegularFile(const std::string& path) {
    // With an error_code, a path that cannot be examined gives false instead of an exception, so
    // the search goes on to the next path.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::unique_ptr<TFile> OpenBookSource(std::span<const uint8_t> attached, const std::vector<std::string>& fallbackPaths) {
    if (!attached.empty()) {
        // The stream takes its length as an int32_t, so a longer span has to be refused before the
        // cast below narrows it.
        if (attached.size() > INT32_MAX) throw TBookError("book source", 0, "attached book is larger than 2 GB");
        // The bytes are read in place, so they must outlive the returned stream.
        return std::make_unique<TPtrFile>(attached.data(), static_cast<int32_t>(attached.size()));
    }
    // Checked first: opening a missing file would create an empty one.
    for (const std::string& path : fallbackPaths)
        if (!path.empty() && IsRegularFile(path)) return std::unique_ptr<TFile>(TDiskFile::Open(path));
    // Names each path that was tried: "a" and "b" become "a or b", and an empty path adds nothing.
    std::string tried;
    for (const std::string& path : fallbackPaths)
        if (!path.empty()) tried += (tried.empty() ? "" : " or ") + path;
    throw TBookError("book source", 0, "there is no book: none is attached and there is no " + tried);
}

std::unique_ptr<TFile> OpenBookSource(std::span<const uint8_t> attached, const std::string& fallbackPath) {
    return OpenBookSource(attached, std::vector<std::string>{fallbackPath});
}

// ---- Header

uint32_t TBookHeader::GlyphKeyPixel() const {
    // The first byte lands lowest: 0x10, 0x20, 0x30 give 0x00302010.
    return uint32_t(GlyphKeyColour[0]) | uint32_t(GlyphKeyColour[1]) << 8 | uint32_t(GlyphKeyColour[2]) << 16;
}

std::array<int64_t, 11> TBookHeader::PicturesOfEveryPage() const {
    std::array<int64_t, 11> pictures{};
    pictures[0] = BackgroundImage;
    for (uint32_t digit = 0; digit < 10; ++digit) pictures[digit + 1] = DigitCode(digit);
    return pictures;
}

namespace {

std::string ReadHeaderText(TRecordReader& reader, int32_t at, const char* field) {
    // The seek makes every field independent of how long the text before it was. A one-byte length
    // is at most 255, so a text ends inside its 256-byte field and whatever follows it there is
    // ignored.
    reader.Seek(at, field);
    return reader.Text(reader.Byte(field), field);
}

int32_t ReadHeaderInt32(TRecordReader& reader, int32_t at, const char* field) {
    reader.Seek(at, field);
    return reader.Int32(field);
}

uint8_t ReadHeaderByte(TRecordReader& reader, int32_t at, const char* field) {
    reader.Seek(at, field);
    return reader.Byte(field);
}

}  // namespace

TBookHeader ParseHeader(std::span<const uint8_t> bytes) {
    // The field offsets rely on this exact size: the last field starts at 0x63F and its 4 bytes
    // end at 1603.
    if (bytes.size() != size_t(TBookHeader::kSize))
        throw TBookError("header", 0, "needs " + std::to_string(TBookHeader::kSize) + " bytes, got " +
                                          std::to_string(bytes.size()));
    TPtrFile view(bytes.data(), TBookHeader::kSize);
    TRecordReader reader(view, "header");
    TBookHeader h;
    h.Title = ReadHeaderText(reader, TBookHeader::kTitleAt, "Title");
    h.Author = ReadHeaderText(reader, TBookHeader::kAuthorAt, "Author");
    h.Publisher = ReadHeaderText(reader, TBookHeader::kPublisherAt, "Publisher");
    h.Edition = ReadHeaderText(reader, TBookHeader::kEditionAt, "Edition");
    h.Width = ReadHeaderInt32(reader, TBookHeader::kWidthAt, "Width");
    h.Height = ReadHeaderInt32(reader, TBookHeader::kHeightAt, "Height");
    h.LeftMargin = ReadHeaderInt32(reader, TBookHeader::kLeftMarginAt, "LeftMargin");
    h.TopMargin = ReadHeaderInt32(reader, TBookHeader::kTopMarginAt, "TopMargin");
    h.RightMargin = ReadHeaderInt32(reader, TBookHeader::kRightMarginAt, "RightMargin");
    h.BottomMargin = ReadHeaderInt32(reader, TBookHeader::kBottomMarginAt, "BottomMargin");
    h.BackgroundImage = ReadHeaderInt32(reader, TBookHeader::kBackgroundImageAt, "BackgroundImage");
    h.DigitImageBase = ReadHeaderInt32(reader, TBookHeader::kDigitImageBaseAt, "DigitImageBase");
    h.GlyphTransparency = ReadHeaderByte(reader, TBookHeader::kGlyphTransparencyAt, "GlyphTransparency");
    reader.Seek(TBookHeader::kGlyphKeyColourAt, "GlyphKeyColour");
    reader.Bytes(h.GlyphKeyColour.data(), 3, "GlyphKeyColour");
    h.PrintEnabled = ReadHeaderByte(reader, TBookHeader::kPrintEnabledAt, "PrintEnabled");
    h.FirstPairedPage = ReadHeaderInt32(reader, TBookHeader::kFirstPairedPageAt, "FirstPairedPage");
    h.FoldLine = ReadHeaderByte(reader, TBookHeader::kFoldLineAt, "FoldLine");
    h.FoldLineColour = ReadHeaderInt32(reader, TBookHeader::kFoldLineColourAt, "FoldLineColour");
    h.AboutDisabled = ReadHeaderInt32(reader, TBookHeader::kAboutDisabledAt, "AboutDisabled");
    return h;
}

void ReadHeader(TFile& source, TBookHeader& header) {
    TRecordReader reader(source, "header");
    // Checked ahead of the block read so that the error can tell how many bytes are left. On
    // success the source stands just after the header, where the images block begins.
    if (reader.Remaining() < TBookHeader::kSize)
        reader.Fail("needs " + std::to_string(TBookHeader::kSize) + " bytes, " + std::to_string(reader.Remaining()) +
                    " left");
    header = ParseHeader(reader.Block(TBookHeader::kSize, "header bytes"));
}

// ---- Page index and content blocks

namespace {

constexpr int32_t kContentBlockFraming = 5;  // flag byte and int32 length

// Only flag 0 is known; a block with any other flag cannot be read safely.
void ExpectContentFlag(TRecordReader& reader) {
    // Taken before the flag is read, so that the error points at the flag and not at the byte
    // after it.
    int64_t at = reader.Position();
    uint8_t flag = reader.Byte("content block flag");
    if (flag != 0) reader.FailAt(at, "content block flag is " + std::to_string(flag) + ", not 0");
}

}  // namespace

std::vector<int32_t> ReadPageIndex(TFile& source) {
    TRecordReader reader(source, "page index");
    int64_t start = reader.Position();
    // Each entry takes 4 bytes, so a count that the rest of the source cannot hold is refused
    // before anything is allocated for it.
    int32_t count = reader.Count("page count", 4);
    // The last entry belongs to no page, so N entries mean N - 1 pages, and a book without pages
    // still has one entry.
    if (count < 1) reader.FailAt(start, "page index is empty");
    if (count - 1 > kMaxPages)
        reader.FailAt(start, std::to_string(count - 1) + " pages, more than the limit of " + std::to_string(kMaxPages));
    std::vector<uint8_t> entries = reader.Block(count * 4, "page offsets");

    // The offsets are decoded from the copy in memory. Positions in entryReader count from the
    // start of that copy, so errors are raised through reader, which knows the place in the
    // source.
    TPtrFile view(entries.data(), count * 4);
    TRecordReader entryReader(view, "page index");
    const int64_t sourceSize = source.Size();
    std::vector<int32_t> offsets(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        int32_t offset = entryReader.Int32("page offset");
        // The sum is made in 64 bits so that a large offset cannot wrap. In a source of 100 bytes
        // offset 95 passes, since 95 + 5 is 100, and 96 is refused. The block's own length is
        // checked only when the block is read.
        if (offset < 0 || int64_t(offset) + kContentBlockFraming > sourceSize)
            reader.FailAt(start + 4 + 4 * int64_t(i), "entry " + std::to_string(i) + ": offset " +
                                                          std::to_string(offset) + " outside the " +
                                                          std::to_string(sourceSize) + " bytes of the book");
        offsets[static_cast<size_t>(i)] = offset;
    }
    return offsets;
}

void SkipToStyles(TFile& source, int32_t lastOffset) {
    TRecordReader reader(source, "last index entry");
    // The block is stepped over without reading its content: with the last offset at 1000 and a
    // length of 200, the styles start at 1000 + 5 + 200 = 1205.
    reader.Seek(lastOffset, "content block offset");
    ExpectContentFlag(reader);
    int32_t length = reader.Length("content block length");
    reader.Seek(reader.Position() + length, "styles block");
}

void ReadContentBlock(TFile& source, TMemFile& target) {
    TRecordReader reader(source, "content block");
    ExpectContentFlag(reader);
    int32_t length = reader.Length("content block length");
    // The whole block is read before target is touched, so a damaged block leaves target as it
    // was.
    std::vector<uint8_t> bytes = reader.Block(length, "content block bytes");
    target.Write(bytes.data(), length);
}

TDecompressed ReadPageRecord(TFile& source) {
    constexpr const char* kSection = "page content block";
    TRecordReader reader(source, kSection);
    ExpectContentFlag(reader);
    const int32_t length = reader.Length("content block length");
    // The block's bytes are one compressed block, whose own length must stay inside them.
    const int64_t blockStart = reader.Position();
    const int32_t compressed = reader.Int32("compressed length");
    // The 4 is the compressed length field itself, so a block of 100 bytes admits at most 96
    // compressed bytes. Without this check decompression could run on into the bytes of the next
    // block. A block shorter than 4 bytes is refused even when the compressed length is 0.
    if (compressed < 0 || int64_t(compressed) + 4 > length)
        reader.FailAt(blockStart, "compressed length " + std::to_string(compressed) + " in a block of " +
                                      std::to_string(length) + " bytes");
    // The length was only looked at; ReadBlockContent reads it again, so the source has to go back
    // to it.
    reader.Seek(blockStart, "compressed block");
    return ReadBlockContent(source, kSection, kMaxPageRecordBytes);
}

// ---- Walking a container

namespace {

// A block's content, handed to its handler as a stream over the decompressed bytes.
void ReadSection(TFile& source, const char* section, int64_t maxBytes, const std::function<void(TFile&)>& handler) {
    // Decompressing comes before the test for a handler, so damage is found in sections nobody
    // asked for. The view points into content, so a handler must not keep the stream after it
    // returns.
    TDecompressed content = ReadBlockContent(source, section, maxBytes);
    TPtrFile view(content.Data.get(), content.Length);
    if (handler) handler(view);
}

}  // namespace

void WalkContainer(TFile& source, const TContainerVisitor& visitor) {
    source.Seek(0);
    TBookHeader header;
    ReadHeader(source, header);
    if (visitor.Header) visitor.Header(header);
    ReadSection(source, "images block", kMaxDecompressedBytes, visitor.Images);
    ReadSection(source, "anchors block", kMaxAnchorsBlockBytes, visitor.Anchors);
    const std::vector<int32_t> offsets = ReadPageIndex(source);
    if (visitor.PageIndex) visitor.PageIndex(offsets);
    // ReadPageIndex refuses an empty index, so back() is valid. Without this jump the bytes right
    // after the index would be read as the styles block.
    SkipToStyles(source, offsets.back());
    ReadSection(source, "styles block", kMaxStylesBlockBytes, visitor.Styles);
}

// ---- The whole book

namespace {

// These minimums bound a count by the bytes that are left: at 17 bytes per image, 1700 bytes
// cannot claim more than 100 images.
constexpr int32_t kMinImageRecordBytes = 4 + 1 + 12;          // ascent, overhang, image stream framing
constexpr int32_t kMinStyleRecordBytes = 4 + 1 + 4 + 4 + 4 + 1 + 4;  // every fixed field of a style record

// Every picture's size is checked against the book's limits before any is
// kept, so a book over them is refused at once, with nothing allocated.
void CheckPicturesFit(TFile& content, int32_t count) {
    TRecordReader reader(content, "images block");
    const int64_t first = reader.Position();
    int64_t pixels = 0;
    for (int32_t i = 0; i < count; ++i) {
        reader.Int32("image ascent");
        reader.Byte("image overhang");
        const int64_t at = reader.Position();
        // Both readers work on the same stream, so after the sizes are read the outer reader also
        // stands at the pixels.
        TRecordReader stream(content, "image stream");
        const TImageStreamSizes sizes = ReadImageStreamSizes(stream);
        // Widened before multiplying, since 65536 by 65536 no longer fits in 32 bits.
        pixels += int64_t(sizes.Width) * sizes.Height;
        if (pixels > kMaxImagePixels)
            reader.FailAt(at, "image " + std::to_string(i) + " brings the pictures to " + std::to_string(pixels) +
                                  " pixels, more than the limit of " + std::to_string(kMaxImagePixels));
        // The pixels are skipped, not read, which brings the stream to the next image's ascent.
        reader.Seek(reader.Position() + sizes.Length, "pixel block");
    }
    // ReadImages creates its items from here, so the stream must be back at the first record.
    reader.Seek(first, "image records");
}

// Each picture's sizes are checked and its pixels kept compressed.
void ReadImages(TFile& content) {
    TRecordReader reader(content, "images block");
    const int64_t start = reader.Position();
    int32_t count = reader.Count("image count", kMinImageRecordBytes);
    if (count > kMaxImages)
        reader.FailAt(start, std::to_string(count) + " images, more than the limit of " + std::to_string(kMaxImages));
    CheckPicturesFit(content, count);
    ImageList.reserve(static_cast<size_t>(count));
    // Items refer to an image by its position in this list, so records have to be added in stored
    // order to a list that was empty.
    for (int32_t i = 0; i < count; ++i) ImageList.push_back(TImageItem::Create(content));
}

// The background tile and the page number's digits are drawn with every page:
// they are decompressed at once, so that a damaged one refuses the book. The
// others wait for the first page that shows them.
void DecodePicturesOfEveryPage(const TBookHeader& header) {
    for (const int64_t index : header.PicturesOfEveryPage())
        if (index >= 0 && index < int64_t(ImageList.size())) ImageList[size_t(index)]->Picture();
}

TPages UnloadedPages(const std::vector<int32_t>& offsets) {
    TPages pages(offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        // The offset is all that is kept of a page here; LoadPageContent seeks to it and fills the
        // lines when the page is needed.
        pages[i].Offset = offsets[i];
        pages[i].Unloaded = 1;
    }
    return pages;
}

void ReadStyles(TFile& content) {
    TRecordReader reader(content, "styles block");
    int32_t count = reader.Count("style count", kMinStyleRecordBytes);
    TStyleLookup lookup;
    TStyle scratch;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t at = reader.Position();
        scratch.ReadFrom(reader);
        // A negative index means the style is new. With the table full, a repeated style still
        // passes and only a new one is refused, so this test has to come before FindOrAdd.
        if (lookup.IndexOf(scratch) < 0 && StyleTable.size() >= size_t(kMaxStyles))
            reader.FailAt(at, "style " + std::to_string(i) + " is one more than the limit of " +
                                  std::to_string(kMaxStyles) + " distinct styles");
        lookup.FindOrAdd(scratch);
    }
}

}  // namespace

// The source is opened before the other overload starts, so when no book is found the exception
// leaves the current book untouched.
void LoadBook(TBook& book, const std::function<void()>& onHeaderRead) { LoadBook(book, OpenBookSource(), onHeaderRead); }

void LoadBook(TBook& book, std::unique_ptr<TFile> source, const std::function<void()>& onHeaderRead) {
    // Has to come before the walk: the image handler appends, so pictures left from an earlier
    // book would shift every index.
    book.Clear();
    book.Source = std::move(source);
    // Filled aside and moved into the book last, so a failure on the way never leaves it with
    // pages of a half-read book. The header and the global lists may have changed by then.
    TPages pages;
    WalkContainer(*book.Source, {
        .Header = [&](const TBookHeader& header) {
            // Stored before the callback runs, so onHeaderRead can already use book.Header.
            book.Header = header;
            if (onHeaderRead) onHeaderRead();
        },
        .Images = ReadImages,
        .Anchors = ReadAnchors,
        .PageIndex = [&](const std::vector<int32_t>& offsets) { pages = UnloadedPages(offsets); },
        .Styles = ReadStyles,
    });
    // The index has at least one entry, so there is one to remove: three entries leave two pages.
    pages.pop_back();  // the last index entry only leads to the styles block
    // Must wait until the walk is over, since the header names pictures by their index in
    // ImageList, which is still empty when the header is read.
    DecodePicturesOfEveryPage(book.Header);
    book.Pages = std::move(pages);
}
