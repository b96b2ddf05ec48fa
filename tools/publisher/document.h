// The blocks of a book's Markdown source, read with libcmark (the CommonMark
// reference parser) and walked into what the publisher lays out. Texts are in
// the book's character set; every block and span knows its source line.
//
// Beyond CommonMark, a few conventions that keep the source readable anywhere:
// - `# Heading {#name}` names a heading's anchor; otherwise it is the heading's
//   text in lower case with spaces as hyphens (as GitHub names them).
// - `<a id="name"></a>` marks an anchor where it stands.
// - `[](#name)`, a link without text, shows the page of the anchor.
// - a paragraph of `\newpage` starts a new page; `\vspace{N}` is N pixels of space.
// - `<div align="center">` ... `</div>` (blank lines around the Markdown inside)
//   centres the text in between; "right" and "left" work too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct TSpan {
    enum class TKind : uint8_t { Text, Code, PageReference, Anchor, LineBreak };
    TKind Kind = TKind::Text;
    std::string Text;  // the text; of a page reference or an anchor, the anchor's name
    bool Italic = false;
    bool Bold = false;
    std::string Link;  // "#name" for an anchor, anything else goes to the desktop; empty for none
    int32_t Line = 0;
};

// A block quote or a list around a block.
struct TContainer {
    bool Quote = false;
    bool Ordered = false;
    bool Contents = false;  // a list of contents entries: each ends with a page reference
    bool Tight = true;      // no space between the items
    std::string WidestLabel;  // the list's longest bullet or number, for the hanging indent
};

enum class TBlockAlignment : uint8_t { Default, Left, Centre, Right };

struct TBlock {
    enum class TKind : uint8_t { Heading, Paragraph, Code, Picture, Rule, PageBreak, Space, Anchor };
    TKind Kind = TKind::Paragraph;
    int32_t Line = 0;
    int32_t Level = 0;         // a heading's level, 1 to 3
    std::vector<TSpan> Spans;  // the text of headings and paragraphs
    std::string Anchor;        // a heading's anchor; an Anchor block's name
    std::vector<std::string> CodeLines;
    std::filesystem::path Picture;  // the PNG file
    std::string Caption;            // a picture's title
    std::string Link;               // where a linked picture leads
    int32_t Space = 0;              // pixels of a Space block
    std::vector<TContainer> Containers;  // outermost first
    std::string Label;               // the bullet or number of a list item's first block
    bool FirstInItem = false;        // the first block of a list item
    bool Continues = false;          // a paragraph resumed after a picture inside it
    TBlockAlignment Alignment = TBlockAlignment::Default;
};

struct TDocument {
    std::vector<TBlock> Blocks;
    std::vector<std::string> Anchors;  // every anchor name, in order of appearance
};

// Reads the Markdown; pictures are found relative to folder. Malformed or
// unsupported input, and links to anchors that do not exist, raise
// TSourceError with the line.
TDocument ReadDocument(std::string_view markdown, const std::filesystem::path& folder);
