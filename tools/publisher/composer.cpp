/*
 * Turns a parsed document and its settings into a complete book description. Compose fills the
 * header and the fixed images, numbers the anchors, then sends the blocks in source order through
 * Block. Their handlers build paragraphs or picture lines, the typesetter sets them, and Flow
 * passes the lines to the pager with marks saying which must stay together. Vertical space and
 * free-standing anchors are held back as pending state until a line follows. Most distances derive
 * from Em, the body's character height.
 */
#include "tools/publisher/composer.h"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

#include "book/bookstyle.h"
#include "tools/publisher/pager.h"
#include "tools/publisher/pictures.h"
#include "tools/publisher/sourceerror.h"
#include "tools/publisher/typesetter.h"

namespace {

constexpr uint16_t kDigitImageBase = 1;  // image 0 is never shown by an item
// The fixed images have fixed numbers: paper 0, digits 1 to 10, so the rule is 11. BaseImages must
// add them in this order, before any picture.
constexpr int32_t kRuleImage = kDigitImageBase + 10;
constexpr const char* kNoBreakSpace = "\xA0";

// Heading sizes above the body size, by level.
constexpr int32_t kHeadingGrowth[] = {8, 3, 1};
// Vertical space in tenths of the body's character height.
constexpr int32_t kSpaceBeforeHeading[] = {0, 14, 10};
constexpr int32_t kSpaceAfterHeading[] = {8, 4, 3};
constexpr int32_t kPictureSpace = 8;  // pixels above and below a picture
constexpr int32_t kRunningHeadGap = 14;
constexpr int32_t kCodeLeading = 1;
constexpr size_t kShortCode = 12;  // lines of code kept on one page
constexpr int32_t kSmallestFontSize = 6;
constexpr double kFoldShade = 0.85;  // the fold line: the paper, darker

// Windows-1252 upper case, for running heads.
std::string Upper(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        const auto u = static_cast<uint8_t>(c);
        // Lower case lies 0x20 above upper case here: 0xE9 becomes 0xC9. 0xF7 is left out because
        // it is the division sign, not a letter. The letters in the next two branches lie at other
        // distances.
        if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) c = static_cast<char>(u - 0x20);
        else if (u == 0x9A || u == 0x9C || u == 0x9E) c = static_cast<char>(u - 0x10);
        else if (u == 0xFF) c = '\x9F';
    }
    return out;
}

// A factor of 0.85 mixes in 15 percent black, so a channel of 255 becomes 217.
uint32_t Darker(uint32_t pixel, double factor) {
    return MixPixels(pixel, 0, 1 - factor);
}

// Pixels taken off each side of the column, summed over the containers around a block.
struct TIndents {
    int32_t Left = 0;
    int32_t Right = 0;
};

// Composes one book and is then spent, because Compose moves the result out. The settings and the
// document are held by reference and must outlive it.
class TComposer {
public:
    TComposer(const TBookSettings& settings, const TDocument& document, THyphenator* hyphenator,
              const std::function<void(int32_t, const TPageDescription&)>& onPage)
        : S(settings), Doc(document), Hyphenator(hyphenator), OnPage(onPage) {}

    TBookDescription Compose() {
        // Must come first: BaseImages completes the same header, and the page frame below reads
        // FirstPairedPage from it.
        Header();
        BaseImages();
        // All anchors get their numbers before the first block is set, so a page reference may
        // name a place further on. The number is the position in Book.Anchors.
        for (const std::string& name : Doc.Anchors) {
            // Tested before adding: with 65536 entries the next number would not fit 16 bits.
            if (Book.Anchors.size() > UINT16_MAX) throw TSourceError(0, "the book has more than 65536 anchors");
            AnchorIndex[name] = static_cast<uint16_t>(Book.Anchors.size());
            Book.Anchors.push_back({name, 0});
        }
        Type = std::make_unique<TTypesetter>(Styles, Book.Images, S.Column(), Hyphenator);
        TPageFrame frame{S.MarginTop, S.PageHeight - S.MarginBottom, S.Spread, Book.Header.FirstPairedPage};
        Pager = std::make_unique<TPager>(frame, Book.Anchors, OnPage);
        for (const TBlock& block : Doc.Blocks) Block(block);
        // Anchors at the very end have no line after them to go onto; they get an empty line of
        // their own.
        FlushMarks();
        Book.Pages = Pager->Finish();
        if (Book.Pages.empty()) throw TSourceError(0, "the source has nothing to publish");
        // Taken last, since setting the blocks keeps asking the style sheet for styles.
        Book.Styles = Styles.Styles();
        // Book is a member, so without the move it would be copied.
        return std::move(Book);
    }

private:
    // ---- The book around the text

    void Header() {
        TBookHeader& h = Book.Header;
        h.Title = S.Title;
        h.Author = S.Author;
        h.Publisher = S.Publisher;
        h.Edition = S.Edition;
        h.Width = S.Spread ? 2 * S.PageWidth : S.PageWidth;
        h.Height = S.PageHeight;
        h.LeftMargin = S.MarginLeft;
        h.TopMargin = S.MarginTop;
        // What the column leaves over. On a spread this takes in the whole right page: for pages
        // 400 wide, a left margin of 40 and a column of 320 it is 440, and 40 on a single page.
        h.RightMargin = h.Width - S.MarginLeft - S.Column();
        h.BottomMargin = S.MarginBottom;
        h.DigitImageBase = kDigitImageBase;
        h.GlyphTransparency = S.GlyphTransparency;
        h.PrintEnabled = S.Print ? 1 : 0;
        h.FirstPairedPage = S.Spread ? 1 : 0;
        h.AboutDisabled = S.About ? 0 : 1;
    }

    void BaseImages() {
        TBookHeader& h = Book.Header;
        // Without a background the placeholder still takes number 0, so the digits and the rule
        // keep their numbers.
        TImageDescription paper = PlaceholderImage();
        if (!S.Background.empty()) {
            constexpr int32_t kLargestTile = 4096;
            paper = LoadPicture(S.Background, kLargestTile, kLargestTile, RgbPixel(255, 255, 255)).Image;
            h.BackgroundImage = 0;
        }
        // The colour set by the user wins; otherwise it is white without a background and the
        // average of the background with one. Digits, rule and pictures are all made with it, so
        // it is settled before them.
        Key = S.GlyphKeyColour.value_or(S.Background.empty() ? RgbPixel(255, 255, 255) : AverageColour(paper));
        // Key is 0x00RRGGBB, so the bytes go out blue, green, red: 0x112233 gives 33, 22, 11.
        h.GlyphKeyColour = {uint8_t(Key), uint8_t(Key >> 8), uint8_t(Key >> 16)};
        h.FoldLine = S.Spread && S.FoldLine ? 1 : 0;
        h.FoldLineColour = int32_t(S.FoldLineColour.value_or(Darker(Key, kFoldShade)));
        Book.Images.push_back(std::move(paper));

        TStyleFont number;
        number.SetName(S.PageNumber.Face);
        number.Flags = S.PageNumber.Flags;
        number.Size = S.PageNumber.Size;
        const plat::TFontId font = plat::CreateFont(FontSpecOf(number));
        // Added in order, so digit d has the number kDigitImageBase + d: 7 is image 8.
        for (char d = '0'; d <= '9'; ++d) Book.Images.push_back(DigitImage(font, d, S.PageNumber.Colour, Key));
        plat::DeleteFont(font);

        const int32_t ink = S.Body.Colour;  // red in the low byte
        // Font colours and pixels have red at opposite ends: a colour of 0x332211 becomes the
        // pixel 0x112233.
        const uint32_t inkPixel = RgbPixel(ink & 0xFF, (ink >> 8) & 0xFF, (ink >> 16) & 0xFF);
        constexpr int32_t kRuleWidth = 160;
        // The ink moved 40 percent of the way to the key colour; a column narrower than 160
        // shortens the rule.
        Book.Images.push_back(RuleImage(std::min(kRuleWidth, S.Column()), MixPixels(inkPixel, Key, 0.4), Key));
    }

    // ---- Styles

    int32_t Em() const { return -FontHeight(S.Body.Size); }

    // Headings are bold whatever flags the settings give. Levels run from 1 to 3, the length of
    // the growth table: with a body of 12 they come out at 20, 15 and 13.
    TFontChoice BaseFont(const TBlock& block) const {
        if (block.Kind != TBlock::TKind::Heading) return S.Body;
        TFontChoice font = S.Heading;
        font.Flags = TStyleFont::Bold;
        font.Size = S.Body.Size + kHeadingGrowth[block.Level - 1];
        return font;
    }

    // The order matters. Code resets the flags, so it comes before italic, bold and underline are
    // added; in a heading it therefore loses the bold unless the span itself is bold. The link
    // colour comes last and wins over the colour for strong text.
    uint16_t StyleOf(const TSpan& span, TFontChoice font) {
        if (span.Kind == TSpan::TKind::Code) {
            font.Face = S.CodeFace;
            font.Flags = 0;
            font.Size = std::max(kSmallestFontSize, font.Size - 1);
        }
        if (span.Italic) font.Flags |= TStyleFont::Italic;
        if (span.Bold) {
            font.Flags |= TStyleFont::Bold;
            if (S.StrongColour) font.Colour = *S.StrongColour;
        }
        if (!span.Link.empty()) {
            font.Flags |= TStyleFont::Underline;
            font.Colour = S.LinkColour;
        }
        return Styles.CharStyle(font, span.Link);
    }

    std::vector<TInline> Inlines(const std::vector<TSpan>& spans, const TFontChoice& base) {
        std::vector<TInline> inlines;
        for (const TSpan& span : spans) {
            TInline piece;
            piece.SourceLine = span.Line;
            switch (span.Kind) {
                case TSpan::TKind::Text:
                case TSpan::TKind::Code:
                    piece.Style = StyleOf(span, base);
                    piece.Text = span.Text;
                    // Code is never hyphenated, as a hyphen put in would read as part of it.
                    piece.Hyphenate = span.Kind == TSpan::TKind::Text;
                    break;
                case TSpan::TKind::PageReference: {
                    // The link is removed from a copy, so the reference gets no underline, link
                    // colour or link target. Its Text is the name of an anchor, not words to
                    // print.
                    TSpan plain = span;
                    plain.Link.clear();
                    piece.Kind = TInline::TKind::PageReference;
                    piece.Style = StyleOf(plain, base);
                    piece.Code = AnchorIndex.at(span.Text);
                    break;
                }
                case TSpan::TKind::Anchor:
                    piece.Kind = TInline::TKind::AnchorMark;
                    piece.Code = AnchorIndex.at(span.Text);
                    break;
                case TSpan::TKind::LineBreak: piece.Kind = TInline::TKind::LineBreak; break;
            }
            inlines.push_back(std::move(piece));
        }
        return inlines;
    }

    // ---- Space and flow

    TIndents Indents(const TBlock& block) {
        TIndents indents;
        bool outerContents = true;
        // Nested containers add up. A quote takes 2 Em from both sides, the others from the left
        // alone, and the outermost contents list takes nothing. With an Em of 16, a contents list
        // inside another inside a quote gives 32 + 0 + 24 = 56 on the left and 32 on the right.
        for (const TContainer& container : block.Containers) {
            if (container.Quote) {
                indents.Left += 2 * Em();
                indents.Right += 2 * Em();
            } else if (container.Contents) {
                if (!outerContents) indents.Left += 3 * Em() / 2;
                outerContents = false;
            } else {
                indents.Left += Hang(container);
            }
        }
        return indents;
    }

    // Measured on the widest label of the list, so the texts of all its items begin at the same
    // place. With an Em of 16, a label 30 wide gives 34 and one 10 wide gives the minimum of 24.
    int32_t Hang(const TContainer& list) {
        const uint16_t style = Styles.CharStyle(S.Body);
        return std::max(Styles.TextWidth(style, list.WidestLabel + kNoBreakSpace) + Em() / 4, 3 * Em() / 2);
    }

    // Around lists, quotes, code and pictures: at least half a line.
    int32_t BlockSpace() const { return std::max(S.ParagraphSpace, Em() / 2); }

    // Neighbouring wishes do not add up, the largest wins: 8 after one block and 14 before the
    // next make 14. One wish to keep is enough to tie the space to what follows.
    void WantSpace(int32_t pixels, bool keep = false) {
        PendingSpace = std::max(PendingSpace, pixels);
        PendingSpaceKeeps = PendingSpaceKeeps || keep;
    }

    void FlushSpace(int32_t sourceLine) {
        if (PendingSpace > 0)
            Pager->Add(TFlowLine{TTypesetter::Space(PendingSpace), PendingSpaceKeeps, true, sourceLine});
        PendingSpace = 0;
        PendingSpaceKeeps = false;
    }

    // Anchors that stood on their own go onto the first line that follows them.
    void TakeMarks(TLineDescription& line) {
        // Put before the line's own items, in the order the anchors were met.
        std::vector<TItemDescription> marks;
        for (uint16_t anchor : PendingMarks) marks.push_back({anchor, 3});
        line.Items.insert(line.Items.begin(), marks.begin(), marks.end());
        PendingMarks.clear();
    }

    void FlushMarks() {
        if (PendingMarks.empty()) return;
        TLineDescription line = TTypesetter::Space(0);
        TakeMarks(line);
        Pager->Add(TFlowLine{line, false, false, 0});
    }

    // What stays on one page: nothing in particular; a paragraph's first two
    // and last two lines; all the lines; all of them and what follows.
    enum class TKeep { Nothing, Paragraph, Together, WithNext };

    // The common way out for set lines: pending space goes first, then waiting anchors join the
    // first line. Without lines both stay pending for the next block.
    void Flow(std::vector<TLineDescription> lines, int32_t sourceLine, TKeep keep) {
        if (lines.empty()) return;
        FlushSpace(sourceLine);
        TakeMarks(lines.front());
        const size_t n = lines.size();
        for (size_t i = 0; i < n; ++i) {
            const bool last = i + 1 == n;
            bool keeps = keep == TKeep::WithNext || (keep == TKeep::Together && !last);
            // A line that keeps is tied to the one after it. With 5 lines, indexes 0 and 3 keep,
            // so the page may break after index 1 or 2. With 3 or fewer, every break would leave a
            // single line, so all stay together.
            if (keep == TKeep::Paragraph) keeps = n <= 3 ? !last : i == 0 || i + 2 == n;
            Pager->Add(TFlowLine{std::move(lines[i]), keeps, false, sourceLine});
        }
    }

    // ---- Blocks

    void Block(const TBlock& block) {
        switch (block.Kind) {
            case TBlock::TKind::Heading: Heading(block); break;
            case TBlock::TKind::Paragraph: Paragraph(block); break;
            case TBlock::TKind::Code: Code(block); break;
            case TBlock::TKind::Picture: Picture(block); break;
            case TBlock::TKind::Rule: Rule(block); break;
            case TBlock::TKind::PageBreak:
                // Space left by the block before would otherwise be handed over with the first
                // line after the break.
                PendingSpace = 0;
                Pager->BreakPage();
                break;
            case TBlock::TKind::Space:
                // Space asked for in the source comes on top of the pending space and does not
                // merge with it. It is also added with false where FlushSpace passes true.
                FlushSpace(block.Line);
                Pager->Add(TFlowLine{TTypesetter::Space(block.Space), false, false, block.Line});
                break;
            case TBlock::TKind::Anchor: PendingMarks.push_back(AnchorIndex.at(block.Anchor)); break;
        }
        // Set after the switch, so the handlers still see the block before. Breaks and anchors
        // count too: a paragraph after one does not count as following a paragraph.
        Previous = &block;
    }

    // The alignment given in the source, or the caller's fallback where there is none.
    uint8_t AlignmentOf(const TBlock& block, uint8_t fallback) const {
        switch (block.Alignment) {
            case TBlockAlignment::Left: return AlignLeft;
            case TBlockAlignment::Centre: return AlignCentre;
            case TBlockAlignment::Right: return AlignRight;
            case TBlockAlignment::Default: break;
        }
        return fallback;
    }

    void Heading(const TBlock& block) {
        const size_t level = size_t(block.Level - 1);
        // A chapter opens a page. The break comes before the new running heads are set, and the
        // space waiting from the last chapter is dropped.
        if (block.Level == 1) {
            PendingSpace = 0;
            Pager->BreakPageIfUsed();
            if (S.RunningHeads) SetRunningHeads(block);
        }
        // In tenths of an Em: with 20, a level 2 heading asks for 28 above and 8 below.
        WantSpace(Em() * kSpaceBeforeHeading[level] / 10);
        const TFontChoice font = BaseFont(block);
        TParagraphSpec spec;
        spec.Content = Inlines(block.Spans, font);
        TInline mark;
        mark.Kind = TInline::TKind::AnchorMark;
        mark.Code = AnchorIndex.at(block.Anchor);
        // The heading's own anchor stands first, so links and page references lead to where it
        // begins, even if it runs over several lines.
        spec.Content.insert(spec.Content.begin(), mark);
        spec.Alignment = AlignmentOf(block, S.HeadingsCentred ? AlignCentre : AlignLeft);
        spec.Balanced = true;
        const TIndents indents = Indents(block);
        spec.LeftIndent = indents.Left;
        spec.RightIndent = indents.Right;
        spec.Leading = S.LineSpacing;
        Flow(Type->Set(spec), block.Line, TKeep::WithNext);
        // The space must keep too. The heading's lines are tied to what follows, and that is this
        // space; without the flag a page could end between it and the text.
        WantSpace(Em() * kSpaceAfterHeading[level] / 10, true);
    }

    void SetRunningHeads(const TBlock& chapter) {
        std::string title;
        for (const TSpan& span : chapter.Spans)
            if (span.Kind == TSpan::TKind::Text || span.Kind == TSpan::TKind::Code) title += span.Text;
        // Four below the body size but at least 6: a body of 12 gives 8, a body of 9 gives 6.
        TFontChoice font{S.Heading.Face, 0, std::max(kSmallestFontSize, S.Body.Size - 4), S.PageNumber.Colour};
        auto head = [&](const std::string& text) {
            TParagraphSpec spec;
            TInline piece;
            piece.Style = Styles.CharStyle(font);
            piece.Text = Upper(text);
            piece.Hyphenate = false;
            piece.SourceLine = chapter.Line;
            spec.Content = {piece};
            spec.Alignment = AlignCentre;
            std::vector<TLineDescription> lines = Type->Set(spec);
            // A title too long for the column is cut after its first line.
            if (lines.size() > 1) lines.resize(1);  // a running head is one line
            lines.push_back(TTypesetter::Space(kRunningHeadGap));
            return lines;
        };
        Pager->SetRunningHeads(head(S.Title), head(title));
    }

    // True between two paragraphs at the same depth, unless this one begins a list item or
    // continues an earlier paragraph.
    bool FollowsParagraph(const TBlock& block) const {
        return Previous && Previous->Kind == TBlock::TKind::Paragraph && !block.FirstInItem && !block.Continues &&
               Previous->Containers.size() == block.Containers.size();
    }

    // The depth test tells the first item from the later ones: the first comes after a shallower
    // block and still gets space above the list.
    bool InTightList(const TBlock& block) const {
        return block.FirstInItem && !block.Containers.empty() && block.Containers.back().Tight && Previous &&
               Previous->Containers.size() >= block.Containers.size();
    }

    void Paragraph(const TBlock& block) {
        TParagraphSpec spec;
        spec.Content = Inlines(block.Spans, S.Body);
        const TIndents indents = Indents(block);
        spec.LeftIndent = indents.Left;
        spec.RightIndent = indents.Right;
        spec.Leading = S.LineSpacing;
        spec.Alignment = AlignmentOf(block, AlignJustify);
        // Justified text and text set to one side are not balanced.
        spec.Balanced = spec.Alignment == AlignCentre;
        const bool contents = block.FirstInItem && !block.Containers.empty() && block.Containers.back().Contents;
        if (contents) {
            spec.ContentsEntry = true;
        } else if (block.FirstInItem && !block.Label.empty()) {
            TInline label;
            label.Style = Styles.CharStyle(S.Body);
            // The same no-break space that Hang measures, so label and indent agree.
            label.Text = block.Label + kNoBreakSpace;
            spec.Label = {label};
        }
        // Indent and space are alternatives: an indented paragraph asks for no ParagraphSpace.
        const bool indented = S.ParagraphIndent > 0 && FollowsParagraph(block);
        if (indented) spec.FirstIndent = S.ParagraphIndent;
        else if (!InTightList(block) && !block.Continues) WantSpace(S.ParagraphSpace);
        // Entering or leaving a list or quote asks for block space even in a tight list. It merges
        // with the wish above, as the larger of the two.
        if (Previous && Previous->Containers.size() != block.Containers.size()) WantSpace(BlockSpace());
        Flow(Type->Set(spec), block.Line, TKeep::Paragraph);
    }

    void Code(const TBlock& block) {
        WantSpace(BlockSpace());
        const TIndents indents = Indents(block);
        TFontChoice font = S.Body;
        font.Face = S.CodeFace;
        font.Size = std::max(kSmallestFontSize, S.Body.Size - 1);
        const uint16_t style = Styles.CharStyle(font);
        const int32_t hang = 2 * Styles.CharWidth(style, ' ');
        int32_t line = block.Line;
        std::vector<TLineDescription> lines;
        for (const std::string& text : block.CodeLines) {
            // Code is set one Em further in than the text around it, and each line carries its own
            // source line number, counted from the block's.
            std::vector<TLineDescription> set = Type->SetVerbatim(text, style, indents.Left + Em(), indents.Right, hang,
                                                                  kCodeLeading, line++);
            // A source line may give several set lines, and it is the set lines that count against
            // kShortCode.
            lines.insert(lines.end(), set.begin(), set.end());
        }
        // A short example stays on one page; a long one keeps its first and last two lines together.
        const bool whole = lines.size() <= kShortCode;
        Flow(std::move(lines), block.Line, whole ? TKeep::Together : TKeep::Paragraph);
        WantSpace(BlockSpace());
    }

    void Picture(const TBlock& block) {
        const TIndents indents = Indents(block);
        const int32_t captionRoom = block.Caption.empty() ? 0 : 2 * Em() + S.LineSpacing;
        const int32_t headRoom = S.RunningHeads ? Em() + kRunningHeadGap : 0;
        const int32_t maxWidth = S.Column() - indents.Left - indents.Right;
        // The height left on an otherwise empty page, so picture and caption fit together. For a
        // page of 600 with margins of 40, an Em of 16, line spacing of 2 and a caption, it is 600
        // - 80 - 1 - 16 - 34 = 469; running heads take another 30.
        const int32_t maxHeight =
            S.PageHeight - S.MarginBottom - S.MarginTop - 1 - 2 * kPictureSpace - captionRoom - headRoom;
        if (maxWidth <= 0 || maxHeight <= 0) throw TSourceError(block.Line, "the page has no room for a picture");
        // The room is part of the key because the picture is loaded to fit it: the same file in a
        // narrower place is another image, while a repeat in equal room shares one.
        auto key = std::make_tuple(block.Picture.string(), maxWidth, maxHeight);
        auto known = Pictures.find(key);
        if (known == Pictures.end()) {
            TLoadedPicture loaded;
            try {
                loaded = LoadPicture(block.Picture, maxWidth, maxHeight, Key);
            } catch (const std::runtime_error& error) {
                // Adds the source line, which the loader does not know.
                throw TSourceError(block.Line, error.what());
            }
            if (Book.Images.size() > UINT16_MAX) throw TSourceError(block.Line, "the book has more than 65536 images");
            // The number is the size of the list before the image is added, so it must be taken
            // ahead of the push_back below.
            known = Pictures.emplace(key, std::make_pair(uint16_t(Book.Images.size()), loaded.Transparent)).first;
            Book.Images.push_back(std::move(loaded.Image));
        }
        const auto [image, transparent] = known->second;
        const uint16_t style = transparent ? Styles.GlyphStyle(block.Link) : Styles.PictureStyle(block.Link);
        WantSpace(kPictureSpace);
        FlushSpace(block.Line);
        TLineDescription line = Type->PictureLine(image, style, 0, 0);
        line.Alignment = AlignmentOf(block, AlignCentre);
        line.LeftIndent = indents.Left;
        line.RightIndent = indents.Right;
        const bool captioned = !block.Caption.empty();
        // Ties the picture to its caption, so no page ends between them.
        Flow({line}, block.Line, captioned ? TKeep::WithNext : TKeep::Nothing);
        if (captioned) {
            TFontChoice font = S.Body;
            font.Flags = TStyleFont::Italic;
            font.Size = std::max(kSmallestFontSize, S.Body.Size - 1);
            TParagraphSpec spec;
            TInline caption;
            caption.Style = Styles.CharStyle(font);
            caption.Text = block.Caption;
            caption.SourceLine = block.Line;
            spec.Content = {caption};
            spec.Alignment = AlignCentre;
            spec.Balanced = true;
            spec.LeftIndent = indents.Left;
            spec.RightIndent = indents.Right;
            spec.Leading = S.LineSpacing;
            Flow(Type->Set(spec), block.Line, TKeep::Paragraph);
        }
        WantSpace(kPictureSpace);
    }

    void Rule(const TBlock& block) {
        // Asks for one Em above and below, merged with what the neighbours want.
        WantSpace(Em());
        FlushSpace(block.Line);
        Flow({Type->PictureLine(kRuleImage, 2, 0, 0)}, block.Line, TKeep::Nothing);
        WantSpace(Em());
    }

    const TBookSettings& S;
    const TDocument& Doc;
    THyphenator* Hyphenator;
    std::function<void(int32_t, const TPageDescription&)> OnPage;
    TBookDescription Book;
    TStyleSheet Styles;
    std::unique_ptr<TTypesetter> Type;
    std::unique_ptr<TPager> Pager;
    // Colour as 0x00RRGGBB, set in BaseImages; pictures are loaded with it.
    uint32_t Key = 0;
    std::map<std::string, uint16_t> AnchorIndex;
    std::vector<uint16_t> PendingMarks;
    // Path and largest width and height lead to the image number and whether the picture is
    // transparent.
    std::map<std::tuple<std::string, int32_t, int32_t>, std::pair<uint16_t, bool>> Pictures;
    // Points into Doc.Blocks; null until the first block is done.
    const TBlock* Previous = nullptr;
    int32_t PendingSpace = 0;
    bool PendingSpaceKeeps = false;
};

}  // namespace

// Each call uses a fresh composer, so nothing carries over from one book to the next. A source
// that yields no pages raises TSourceError.
TBookDescription ComposeBook(const TBookSettings& settings, const TDocument& document, THyphenator* hyphenator,
                             const std::function<void(int32_t, const TPageDescription&)>& onPage) {
    return TComposer(settings, document, hyphenator, onPage).Compose();
}
