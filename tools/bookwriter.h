// Builds complete book containers in memory from a description: the fixtures of
// the tests and the publishing tool's output.
//
// Layout written: header; images block; anchors block; page index of N entries
// (the pages, then one extra entry); the content blocks; the styles block right
// behind the extra entry's content block. The styles block starts with the five
// records equal to the built-in styles, so the book's style k gets index 5 + k.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "book/anchorz.h"
#include "book/loading.h"

// Pixels are TPixel values (0x00RRGGBB), rows top-down: Pixels[y * Width + x]
// is pixel (x, y) of the picture. The writer stores them bottom-up as the image
// stream requires.
struct TImageDescription {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Ascent = 0;
    uint8_t Overhang = 0;
    std::vector<uint32_t> Pixels;
};

struct TItemDescription {
    uint16_t Code = 0;
    uint16_t Style = 0;
};

// Written as given: the reader measures line widths again.
struct TLineDescription {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t LeftIndent = 0;
    int32_t RightIndent = 0;
    uint8_t Alignment = 0;  // 0 left, 1 right, 2 centre, 3 justified
    std::vector<TItemDescription> Items;
};

struct TPageDescription {
    std::vector<TLineDescription> Lines;
};

// The name sum is computed from FontName.
struct TStyleDescription {
    std::string FontName;
    uint8_t Flags = 0;   // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    int32_t Size = 0;    // points
    int32_t Colour = 0;  // Windows colour value, red in the low byte
    uint8_t Kind = 1;    // 0 mark, 1 char, 2 picture, 4 glyph
    std::string Link;
};

// Where the extra last index entry's block (and the styles block behind it) go.
enum class TExtraBlockPlace { AfterPages, BeforePages };

struct TBookDescription {
    TBookHeader Header;
    std::vector<TImageDescription> Images;
    std::vector<TAnchor> Anchors;
    std::vector<TPageDescription> Pages;
    std::vector<TStyleDescription> Styles;  // the book's own, table indices 5 on
    TExtraBlockPlace ExtraBlock = TExtraBlockPlace::AfterPages;
};

// A written container and where its sections begin.
struct TWrittenBook {
    std::vector<uint8_t> Bytes;
    int32_t ImagesAt = 0;
    int32_t AnchorsAt = 0;
    int32_t IndexAt = 0;
    std::vector<int32_t> BlockOffsets;  // the page index: pages, then the extra entry
    int32_t StylesAt = 0;
};

// A container from its blocks as they are stored, laid out as a written book
// is: for blocks made by hand, damaged or hostile. Images, Anchors and Styles
// are whole compressed blocks (int32 n, n bytes), each page and Extra (the
// last index entry's block) a whole page-content block.
struct TBookBlocks {
    std::vector<uint8_t> Header;  // the 1603 header bytes
    std::vector<uint8_t> Images;
    std::vector<uint8_t> Anchors;
    std::vector<std::vector<uint8_t>> Pages;
    std::vector<uint8_t> Extra;
    std::vector<uint8_t> Styles;
    TExtraBlockPlace ExtraBlock = TExtraBlockPlace::AfterPages;
};

TWrittenBook AssembleBook(const TBookBlocks& blocks);
// The blocks WriteBookWithLayout assembles for a description.
TBookBlocks BlocksOf(const TBookDescription& book);

// Invalid descriptions (a text over 255 bytes, pixels not matching the size)
// raise std::invalid_argument.
TWrittenBook WriteBookWithLayout(const TBookDescription& book);
std::vector<uint8_t> WriteBook(const TBookDescription& book);

// Page-content blocks made on helper threads while the pages are still being
// laid out: compression is most of the work of writing a long book.
class TPageBlocks {
public:
    TPageBlocks();
    ~TPageBlocks();
    TPageBlocks(const TPageBlocks&) = delete;
    TPageBlocks& operator=(const TPageBlocks&) = delete;

    // The next page of the book, in reading order.
    void Add(const TPageDescription& page);
    // Waits for every block added, in page order.
    std::vector<std::vector<uint8_t>> Take();

private:
    struct TState;
    std::unique_ptr<TState> State;
};

// The same book with its page-content blocks made already, one per page.
TWrittenBook WriteBookWithLayout(const TBookDescription& book, std::vector<std::vector<uint8_t>> pageBlocks);

// ---- Pieces, for fixtures that need a section or record on its own

// Appends little-endian fields.
class TByteWriter {
public:
    void Int32(int32_t value);
    void UInt16(uint16_t value);
    void Byte(uint8_t value);
    void Bytes(const void* data, size_t count);
    void Bytes(const std::vector<uint8_t>& data) { Bytes(data.data(), data.size()); }
    void Text(std::string_view text) { Bytes(text.data(), text.size()); }

    std::vector<uint8_t> Data;
};

int32_t FontNameSum(std::string_view name);
std::vector<uint8_t> CompressBytes(const std::vector<uint8_t>& bytes);  // one bzip2 stream
std::vector<uint8_t> CompressedBlock(const std::vector<uint8_t>& content);  // int32 n, n bytes of bzip2
std::vector<uint8_t> ContentBlock(const std::vector<uint8_t>& pageRecord);  // flag 0, length, compressed block
// The framings alone, around bytes taken as they are (a stream made elsewhere).
std::vector<uint8_t> FramedBlock(const std::vector<uint8_t>& stream);         // int32 n, the n bytes
std::vector<uint8_t> FramedContentBlock(const std::vector<uint8_t>& block);   // flag 0, length, the block

std::vector<uint8_t> EncodeHeader(const TBookHeader& header);
std::vector<uint8_t> EncodeImageStream(const TImageDescription& image);
std::vector<uint8_t> EncodeImagesContent(const std::vector<TImageDescription>& images);
std::vector<uint8_t> EncodeAnchorsContent(const std::vector<TAnchor>& anchors);
std::vector<uint8_t> EncodePageContent(const TPageDescription& page);
std::vector<uint8_t> EncodeStyleRecord(const TStyleDescription& style);
std::vector<uint8_t> EncodeStylesContent(const std::vector<TStyleDescription>& bookStyles);

// Items of one style, one per character of text.
std::vector<TItemDescription> TextItems(std::string_view text, uint16_t style);
