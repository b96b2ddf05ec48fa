// Breaks a paragraph into lines that the reader shows exactly as laid out: every
// item is measured as the reader measures it, no line is wider than its room in
// the column, and justified paragraphs are broken by total fit (the breaks of
// the whole paragraph are chosen together, so the widened spaces stay even).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/bookwriter.h"
#include "tools/publisher/sourceerror.h"
#include "tools/publisher/styles.h"

class THyphenator;

enum TAlignment : uint8_t { AlignLeft = 0, AlignRight = 1, AlignCentre = 2, AlignJustify = 3 };

// A piece of a paragraph's content.
struct TInline {
    enum class TKind : uint8_t {
        Text,           // Windows-1252 text in Style; a space may break the line
        PageReference,  // shows the page of anchor Code; set in the style of the text before it
        AnchorMark,     // where anchor Code stands
        LineBreak,      // the line ends here
    };
    TKind Kind = TKind::Text;
    uint16_t Style = 0;
    std::string Text;
    uint16_t Code = 0;
    bool Hyphenate = true;  // false for code, where words stay whole
    int32_t SourceLine = 0;
};

struct TParagraphSpec {
    std::vector<TInline> Content;
    uint8_t Alignment = AlignJustify;  // a justified paragraph's last line is set left
    int32_t LeftIndent = 0;
    int32_t RightIndent = 0;
    int32_t FirstIndent = 0;  // added to the first line's left indent
    // Set before the first line's content and hung into its left indent (a
    // list's bullet or number): the text of every line starts at LeftIndent.
    std::vector<TInline> Label;
    int32_t Leading = 0;    // pixels above each line's tallest font
    bool Balanced = false;  // ragged lines of even length, the last one too (headings)
    // The last line ends in a page reference that stands at the right edge
    // (a table of contents entry).
    bool ContentsEntry = false;
};

class TTypesetter {
public:
    // column: the width of the text column in pixels. The hyphenator may be none.
    TTypesetter(TStyleSheet& styles, const std::vector<TImageDescription>& images, int32_t column,
                THyphenator* hyphenator);

    std::vector<TLineDescription> Set(const TParagraphSpec& paragraph);

    // Verbatim text (a line of code): every character kept, left aligned; what
    // does not fit its room continues on further lines indented by hang.
    std::vector<TLineDescription> SetVerbatim(const std::string& text, uint16_t style, int32_t leftIndent,
                                              int32_t rightIndent, int32_t hang, int32_t leading, int32_t sourceLine);

    // One line holding one picture or glyph item, centred, with room above and below.
    TLineDescription PictureLine(uint16_t image, uint16_t style, int32_t above, int32_t below) const;
    // An empty line of the given height: vertical space.
    static TLineDescription Space(int32_t height);

    int32_t Column() const { return ColumnWidth; }

    // The width the reader measures for one item, given the character style the
    // surface has selected last before it (for an anchor reference).
    int32_t ItemWidth(const TItemDescription& item, uint16_t lastCharStyle);
    // The sum of the item widths, as the reader measures a line.
    int32_t NaturalWidth(const std::vector<TItemDescription>& items);

private:
    struct TSlot;
    struct TBreak;
    std::vector<TSlot> Slots(const TParagraphSpec& paragraph);
    static bool FollowsSpaceOrBreak(const std::vector<TSlot>& slots);
    void AddText(std::vector<TSlot>& slots, const TInline& piece);
    void AddPageReference(std::vector<TSlot>& slots, const TInline& piece, uint16_t contextStyle);
    void Hyphenate(std::vector<TSlot>& slots) const;
    // Whether every word fits its room; with report, a word that does not raises TSourceError.
    bool WordsFit(const std::vector<TSlot>& slots, int32_t firstRoom, int32_t room, bool report) const;
    // The best breaks whose lines are no looser than tolerance; none if there are none.
    std::optional<std::vector<TBreak>> Breaks(const std::vector<TSlot>& slots, const TParagraphSpec& paragraph,
                                              int32_t firstRoom, int32_t room, double tolerance) const;
    TLineDescription MakeLine(const std::vector<TSlot>& slots, size_t from, const TBreak& end,
                              const TParagraphSpec& paragraph, bool first, bool last);
    static std::vector<TItemDescription> LabelItems(const TParagraphSpec& paragraph);
    int32_t LabelWidth(const TParagraphSpec& paragraph);
    void FinishContentsLine(TLineDescription& line, int32_t room);
    void SetHeight(TLineDescription& line, int32_t leading);

    TStyleSheet& Styles;
    const std::vector<TImageDescription>& Images;
    int32_t ColumnWidth;
    THyphenator* Hyphenator;
};
