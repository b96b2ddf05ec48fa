// Readers of the book container: where the book comes from, its fixed header,
// the page index and the blocks found through it. Every field is read checked;
// a damaged book raises TBookError naming what is wrong and where.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/BZip2.h"
#include "base/MyClasses.h"

// ---- Where the book comes from

// The file looked for in the working directory when no book is attached.
inline constexpr const char* kBookFileName = "book.bin";

// The attached book, read in place; else "book.bin" in the working directory,
// then the system's development book (plat::DevelopmentBookPath, none on
// Linux). No source raises TBookError; no file is ever created. Positioned at 0.
std::unique_ptr<TFile> OpenBookSource();
// The same choice over given attached bytes (empty: none) and fallback files,
// tried in order (empty paths are skipped).
std::unique_ptr<TFile> OpenBookSource(std::span<const uint8_t> attached, const std::vector<std::string>& fallbackPaths);
std::unique_ptr<TFile> OpenBookSource(std::span<const uint8_t> attached, const std::string& fallbackPath);

// ---- Header

struct TBookHeader {
    static constexpr int32_t kSize = 1603;
    static constexpr int32_t kTextFieldSize = 256;  // length byte, then up to 255 characters

    // Field offsets within the header.
    static constexpr int32_t kTitleAt = 0x000;
    static constexpr int32_t kAuthorAt = 0x100;
    static constexpr int32_t kPublisherAt = 0x200;
    static constexpr int32_t kEditionAt = 0x300;
    static constexpr int32_t kWidthAt = 0x404;
    static constexpr int32_t kHeightAt = 0x408;
    static constexpr int32_t kLeftMarginAt = 0x40C;
    static constexpr int32_t kTopMarginAt = 0x410;
    static constexpr int32_t kRightMarginAt = 0x414;
    static constexpr int32_t kBottomMarginAt = 0x418;
    static constexpr int32_t kBackgroundImageAt = 0x420;
    static constexpr int32_t kDigitImageBaseAt = 0x424;
    static constexpr int32_t kGlyphTransparencyAt = 0x430;
    static constexpr int32_t kGlyphKeyColourAt = 0x431;
    static constexpr int32_t kPrintEnabledAt = 0x635;
    static constexpr int32_t kFirstPairedPageAt = 0x636;
    static constexpr int32_t kFoldLineAt = 0x63A;
    static constexpr int32_t kFoldLineColourAt = 0x63B;
    static constexpr int32_t kAboutDisabledAt = 0x63F;

    std::string Title;
    std::string Author;
    std::string Publisher;
    std::string Edition;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t LeftMargin = 0;
    int32_t TopMargin = 0;
    int32_t RightMargin = 0;
    int32_t BottomMargin = 0;
    int32_t BackgroundImage = -1;  // -1: plain white
    int32_t DigitImageBase = 0;    // the reader uses the low 16 bits
    uint8_t GlyphTransparency = 0;
    std::array<uint8_t, 3> GlyphKeyColour{};  // blue, green, red: a pixel's low bytes in memory order
    uint8_t PrintEnabled = 0;
    int32_t FirstPairedPage = 0;
    uint8_t FoldLine = 0;
    int32_t FoldLineColour = 0;  // a pixel value
    int32_t AboutDisabled = 0;   // 1 disables the About box

    // The pixel value left out of glyph images: the three bytes with a fourth of 0.
    uint32_t GlyphKeyPixel() const;
    // The item code of the picture of a page number's digit (0 to 9): item
    // codes are 16 bits, so only the low 16 bits of DigitImageBase count.
    uint16_t DigitCode(uint32_t digit) const { return uint16_t(uint32_t(DigitImageBase) + digit); }
    // The pictures drawn with every page, the background tile first, then the
    // digits 0 to 9; an index may be past the book's pictures, or -1.
    std::array<int64_t, 11> PicturesOfEveryPage() const;
};

// Reads the 1603 header bytes at the source's position.
void ReadHeader(TFile& source, TBookHeader& header);
// Decodes a header from exactly TBookHeader::kSize bytes.
TBookHeader ParseHeader(std::span<const uint8_t> bytes);

// ---- Page index and content blocks

// Reads N (at least 1, at most kMaxPages + 1) and the N block offsets at the
// source's position; every offset must leave room for a content block's flag
// and length in the source.
std::vector<int32_t> ReadPageIndex(TFile& source);

// Positions the source at the styles block, which follows the content block of
// the index's last entry.
void SkipToStyles(TFile& source, int32_t lastOffset);

// Reads a page-content block (flag 0, length L, L bytes) at the source's
// position and writes the L bytes to target at its position.
void ReadContentBlock(TFile& source, TMemFile& target);

// Reads the page-content block at the source's position and returns the page
// record its compressed block holds, at most kMaxPageRecordBytes. The block's
// bytes are decompressed as they are read: nothing else is held.
TDecompressed ReadPageRecord(TFile& source);

// ---- Walking a container

// The sections of a container as they are read, in the order the reader reads
// them: header, images block, anchors block, page index, styles block. Each
// block's content is handed over decompressed (at most its section's limit)
// and released after its handler; a section without a handler is still read
// and checked.
struct TContainerVisitor {
    std::function<void(const TBookHeader&)> Header = {};
    std::function<void(TFile& content)> Images = {};
    std::function<void(TFile& content)> Anchors = {};
    std::function<void(const std::vector<int32_t>& offsets)> PageIndex = {};  // every entry, the last one too
    std::function<void(TFile& content)> Styles = {};
};

// Walks the container from the start of the source. A damaged book raises
// TBookError, a book the machine has no memory for TOutOfMemory.
void WalkContainer(TFile& source, const TContainerVisitor& visitor);

// ---- The whole book

class TBook;

// Reads the whole container into the book, from the book's own source
// (OpenBookSource) or from a given stream, which the book then owns. The styles
// are reset and the images released first; onHeaderRead, when set, is called
// once right after the header and before anything else is read. A damaged book,
// or one over the limits of base/BookLimits.h, raises TBookError.
void LoadBook(TBook& book, const std::function<void()>& onHeaderRead = {});
void LoadBook(TBook& book, std::unique_ptr<TFile> source, const std::function<void()>& onHeaderRead = {});
