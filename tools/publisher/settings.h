// A book's settings, from the front matter at the top of its source: "key:
// value" lines between two lines of three dashes, as static-site and document
// tools write them. Every key has a sensible default.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/publisher/styles.h"

struct TBookSettings {
    // Header texts, in the book's character set.
    std::string Title, Author, Publisher, Edition;

    // One page; a spread shows two side by side. Margins are those of a single
    // page or of the left page of a spread, which the right page mirrors.
    int32_t PageWidth = 480;
    int32_t PageHeight = 640;
    int32_t MarginTop = 50;
    int32_t MarginBottom = 64;
    int32_t MarginLeft = 48;
    int32_t MarginRight = 48;
    bool Spread = true;  // facing pages, the cover alone

    bool Print = true;
    bool About = true;
    bool FoldLine = true;
    std::optional<uint32_t> FoldLineColour;  // TPixel; derived from the paper when not given
    std::filesystem::path Background;        // tiled behind the pages; empty for white
    std::optional<uint32_t> GlyphKeyColour;  // TPixel; the paper's own colour when not given
    uint8_t GlyphTransparency = 0;

    TFontChoice Body{"Times New Roman", 0, 12, 0x1E242C};
    TFontChoice Heading{"Arial", 0, 12, 0x704634};  // its sizes come from the level
    std::string CodeFace = "Courier New";
    int32_t LinkColour = 0xA04A1E;
    std::optional<int32_t> StrongColour;  // bold text; the text colour when not given
    TFontChoice PageNumber{"Times New Roman", 2, 11, 0x4E6278};
    bool HeadingsCentred = true;
    int32_t ParagraphIndent = 0;  // first-line indent of a paragraph that follows a paragraph
    int32_t ParagraphSpace = 6;   // pixels between paragraphs
    int32_t LineSpacing = 3;      // pixels above each line's tallest font
    bool Hyphenate = true;
    bool RunningHeads = false;  // the title and the chapter at the top of continued pages

    int32_t Column() const { return PageWidth - MarginLeft - MarginRight; }
};

struct TSplitSource {
    TBookSettings Settings;
    // The Markdown after the front matter, with the front matter's lines left
    // blank, so the parser's line numbers are the source's.
    std::string Body;
};

// Reads the front matter; paths are taken relative to sourceFolder. A bad key
// or value raises TSourceError with its line; defaultTitle stands in for a
// missing title.
TSplitSource SplitFrontMatter(std::string_view source, const std::filesystem::path& sourceFolder,
                              const std::string& defaultTitle);
