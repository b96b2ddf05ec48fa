// Publishing small Markdown sources: what the front matter sets, how blocks and
// inline text become lines, pages, styles, anchors and pictures, and what bad
// input is told.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "book/bookstyle.h"
#include "platform/platform.h"
#include "publisher/measure.h"
#include "support/temp_dir.h"
#include "tools/pngfile.h"
#include "tools/publisher/publisher.h"

namespace fs = std::filesystem;

namespace {

// Each test publishes a short Markdown text held in memory and inspects the resulting book
// description: header, pages, lines, items, styles, images and anchors. The fixture starts the
// headless platform once, supplies a directory for pictures, and flattens the book into lines and
// plain text. Styles, alignments and item codes are compared as the raw numbers stored in the
// book, so a change of numbering has to be carried over here. Where widths matter, TLineMeasure
// works them out apart from the publisher.
constexpr uint16_t kAnchorMark = 3, kPageReference = 4;
// Right alignment is 1 and has no name here; the tests below compare it as a plain number.
constexpr uint8_t kLeft = 0, kCentre = 2, kJustified = 3;
constexpr uint8_t kNoBreakSpace = 0xA0;

// One page 300 x 400, a column of 260, no hyphenation unless asked for.
const std::string kSmall =
    "---\nlayout: single\npage-width: 300\npage-height: 400\nmargin-left: 20\nmargin-right: 20\n"
    "margin-top: 20\nmargin-bottom: 40\nhyphenate: no\n---\n";

// Opens with "Alice", which several tests search for to find the paragraph, and is long enough to
// fill several lines of the 260-wide column.
const std::string kProse =
    "Alice was beginning to get very tired of sitting by her sister on the bank, and of having nothing to do: "
    "once or twice she had peeped into the book her sister was reading, but it had no pictures or conversations "
    "in it, and what is the use of a book, thought Alice, without pictures or conversations?";

class Publishing : public ::testing::Test {
protected:
    // Runs once before the first test of the suite; publishing and TLineMeasure both rely on the
    // platform's fonts.
    static void SetUpTestSuite() { plat::Start(plat::TBackendKind::Headless); }

    // No book.md is written: the name serves for messages such as "book.md:3: ..." and as the
    // title when the source gives none. Pictures are looked up in the test's own directory.
    TBookDescription Publish(const std::string& markdown) { return PublishText(markdown, Dir.Path, "book.md"); }

    // Catches std::runtime_error and what derives from it; an exception of another type escapes
    // and fails the test.
    std::string ErrorOf(const std::string& markdown) {
        try {
            Publish(markdown);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        // Begins like none of the expected messages, so a source that publishes without complaint
        // fails its case.
        return "no error";
    }

    // A PNG of the given size: opaque red, or with a transparent left half.
    void Picture(const std::string& name, int32_t width, int32_t height, bool transparentLeft = false) {
        std::vector<uint8_t> rgba;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                // Clear pixels keep the same red and differ in alpha alone, so a test can tell
                // that the key colour comes from the transparency and not from the picture's own
                // colour.
                const bool clear = transparentLeft && x < width / 2;
                rgba.insert(rgba.end(), {200, 30, 40, uint8_t(clear ? 0 : 255)});
            }
        WritePngRgba(Dir / name, width, height, rgba);
    }

    struct TErrorCase {
        std::string Source, Says;
    };
    // Each source fails with a message that begins as it says.
    void ExpectErrors(const std::vector<TErrorCase>& cases) {
        for (const TErrorCase& c : cases) {
            const std::string error = ErrorOf(c.Source);
            // Searching backwards from position 0 can match nowhere but at the start, which makes
            // this a prefix test; the rest of the message is left free.
            EXPECT_EQ(error.rfind(c.Says, 0), 0u) << "expected: " << c.Says << "\nerror: " << error;
        }
    }

    // The pointers lead into the book, which must stay alive and unchanged while they are used.
    // Lines come in page order.
    static std::vector<const TLineDescription*> Lines(const TBookDescription& book) {
        std::vector<const TLineDescription*> lines;
        for (const TPageDescription& page : book.Pages)
            for (const TLineDescription& line : page.Lines) lines.push_back(&line);
        return lines;
    }

    // Lines without items are vertical space, such as the one \vspace makes, and are left out.
    static std::vector<const TLineDescription*> TextLines(const TBookDescription& book) {
        std::vector<const TLineDescription*> lines = Lines(book);
        std::erase_if(lines, [](const TLineDescription* line) { return line->Items.empty(); });
        return lines;
    }

    // Items of built-in styles are skipped, so anchor marks, page references and unlinked pictures
    // leave no trace in the text.
    static std::string TextOf(const TLineDescription& line) {
        std::string text;
        for (const TItemDescription& item : line.Items)
            if (item.Style >= BuiltInStyles) text += char(item.Code);
        return text;
    }

    // Finds the first page with the text inside a single line: a phrase broken over two lines is
    // not found and gives -1, so callers search for short phrases.
    static int32_t PageOf(const TBookDescription& book, const std::string& text) {
        for (size_t p = 0; p < book.Pages.size(); ++p)
            for (const TLineDescription& line : book.Pages[p].Lines)
                if (TextOf(line).find(text) != std::string::npos) return int32_t(p);
        return -1;
    }

    static std::vector<std::string> AnchorNames(const TBookDescription& book) {
        std::vector<std::string> names;
        for (const TAnchor& anchor : book.Anchors) names.push_back(anchor.Name);
        return names;
    }

    // The reference points into the book. A missing name throws, which ends the test as failed
    // instead of handing back a made-up anchor.
    static const TAnchor& AnchorNamed(const TBookDescription& book, const std::string& name) {
        for (const TAnchor& anchor : book.Anchors)
            if (anchor.Name == name) return anchor;
        throw std::runtime_error("no anchor " + name);
    }

    TTempDir Dir;
};

// ---- Front matter

TEST_F(Publishing, TheFrontMatterSetsTheHeader) {
    const TBookDescription book = Publish(
        "---\n# a comment\ntitle: \"Caf\xC3\xA9 stories\"\nauthor: Ada\npublisher: Small Press\nedition: Second\n"
        "page-width: 400\npage-height: 500\nmargin-top: 30\nmargin-bottom: 50\nmargin-left: 40\nmargin-right: 20\n"
        "print: no\nabout: no\nfold-line-color: '#102030'\nglyph-key-colour: \"#abc\"\nglyph-transparency: 7\n"
        "---\nText.\n");
    const TBookHeader& h = book.Header;
    // The two UTF-8 bytes C3 A9 become the single byte E9 of the book's character set.
    EXPECT_EQ(h.Title, "Caf\xE9 stories");
    EXPECT_EQ(h.Author, "Ada");
    EXPECT_EQ(h.Publisher, "Small Press");
    EXPECT_EQ(h.Edition, "Second");
    EXPECT_EQ(h.Width, 800) << "a spread is two pages wide";
    EXPECT_EQ(h.Height, 500);
    EXPECT_EQ(h.LeftMargin, 40);
    // The column is 400 - 40 - 20 = 340 wide. The header's margins are measured over the whole
    // spread, so the left page's right margin is 800 - 40 - 340 = 420 and takes in the entire
    // right page.
    EXPECT_EQ(h.RightMargin, 800 - 40 - 340) << "the right page mirrors the left";
    EXPECT_EQ(h.TopMargin, 30);
    EXPECT_EQ(h.BottomMargin, 50);
    // Page 0 stands alone as the cover; pairs begin with page 1.
    EXPECT_EQ(h.FirstPairedPage, 1);
    EXPECT_EQ(h.PrintEnabled, 0);
    EXPECT_EQ(h.AboutDisabled, 1);
    EXPECT_EQ(h.FoldLine, 1);
    // A fold line colour is kept as one number in red, green, blue order, unlike the key colour
    // below, which is kept as bytes in the opposite order.
    EXPECT_EQ(h.FoldLineColour, 0x102030);
    // The short form #abc doubles each digit to AA BB CC before the bytes are stored in reverse.
    EXPECT_EQ(h.GlyphKeyColour, (std::array<uint8_t, 3>{0xCC, 0xBB, 0xAA})) << "blue, green, red";
    EXPECT_EQ(h.GlyphTransparency, 7);
    EXPECT_EQ(h.BackgroundImage, -1);
}

TEST_F(Publishing, WithoutFrontMatterTheBookIsNamedAfterItsFileAndSetAsASpread) {
    const TBookDescription book = Publish("Just a line.\n");
    EXPECT_EQ(book.Header.Title, "book");
    // Two default pages of 480.
    EXPECT_EQ(book.Header.Width, 960);
    EXPECT_EQ(book.Header.PrintEnabled, 1);
    EXPECT_EQ(book.Header.AboutDisabled, 0);
    EXPECT_EQ(book.Pages.size(), 1u);
    // If the mark were taken as text, the first line would not be --- and the title would fall
    // back to "book".
    EXPECT_EQ(Publish("\xEF\xBB\xBF---\ntitle: Marked\n---\nText.\n").Header.Title, "Marked")
        << "a byte order mark before the front matter";
    const TBookDescription single = Publish(kSmall + "Text.\n");
    EXPECT_EQ(single.Header.Width, 300);
    EXPECT_EQ(single.Header.FoldLine, 0) << "no fold on a single page";
    // The column is 300 - 20 - 20 = 260, and twice that, 520, is at least the width of 300. In the
    // spread of the test above, twice 340 is 680, less than 800.
    EXPECT_GE(2 * (single.Header.Width - single.Header.LeftMargin - single.Header.RightMargin), single.Header.Width)
        << "the reader must not take it for a spread";
}

TEST_F(Publishing, BadFrontMatterIsToldWithItsLine) {
    ExpectErrors({
        {"---\ntitle: A\ncolour-of-sky: blue\n---\n", "book.md:3: front matter: unknown key \"colour-of-sky\""},
        {"---\npage-width: wide\n---\n", "book.md:2: front matter: page-width: \"wide\" is not a whole number"},
        {"---\n\npage-height: 99999\n---\n", "book.md:3: front matter: page-height"},
        {"---\nlink-colour: blue\n---\n", "book.md:2: front matter: link-colour: \"blue\" is not a colour"},
        {"---\nprint: maybe\n---\n", "book.md:2: front matter: print: \"maybe\" is not yes or no"},
        {"---\nlayout: scroll\n---\n", "book.md:2: front matter: layout: \"scroll\" is not spread or single"},
        {"---\ntitle: A\ntitle: B\n---\n", "book.md:3: front matter: title is given twice"},
        {"---\ntitle: A\n", "book.md:1: front matter: the closing --- line is missing"},
        {"---\njust words\n---\n", "book.md:2: front matter: \"just words\" is not a key: value line"},
        {"---\nmargin-left: 0\nmargin-right: 0\n---\n", "book.md:1: front matter: a spread needs a left or right margin"},
        {"---\nlayout: single\nmargin-left: 200\n---\n", "book.md:1: front matter: a single-page book needs a column"},
        {"---\nmargin-left: 250\nmargin-right: 200\n---\n", "book.md:1: front matter: the margins leave a column of 30"},
        {"---\npage-height: 135\nmargin-top: 0\n---\n", "book.md:1: front matter: page-height must be more than margin-bottom"},
        {"---\nfont: A font name far longer than thirty-one\n---\n", "book.md:2: front matter: font"},
        {"---\ntitle: " + std::string(300, 'x') + "\n---\n", "book.md:2: front matter: title"},
    });
}

// ---- Errors in the text

TEST_F(Publishing, BadTextIsToldWithItsLine) {
    // A sound picture, so that the heading case below fails for where the picture stands and not
    // for its file. The broken one exists but holds no PNG, the missing one is never written.
    Picture("fine.png", 10, 10);
    WriteFileBytes(Dir / "broken.png", {1, 2, 3, 4});
    ExpectErrors({
        {"One.\n\nSee [there](#nowhere).\n", "book.md:3: there is no anchor named \"nowhere\""},
        {"One.\n\n\n\nAnd [](#missing) too.\n", "book.md:5: there is no anchor named \"missing\""},
        {"# A\n\n# B {#a}\n", "book.md:3: the anchor \"a\" is already defined on line 1"},
        {"Text\n![](missing.png)\n", "book.md:2: the picture"},
        {"![](broken.png)\n", "book.md:1: the picture"},
        {kSmall + "\nA " + std::string(80, 'w') + " word.\n", "book.md:12: the word \"" + std::string(80, 'w')},
        {"Tea \xE2\x98\x95 please.\n", "book.md:1: the character U+2615 is not in the book's character set"},
        {"Fine.\n\nBroken \xC3( here.\n", "book.md:3: the text is not valid UTF-8"},
        {"A [link](other.md) out.\n", "book.md:1: the link \"other.md\" leads nowhere"},
        {"A [](https://example.org/) page.\n", "book.md:1: a link to https://example.org/ needs a text"},
        {"<table>\n<tr><td>x</td></tr>\n</table>\n", "book.md:1: this HTML is not understood"},
        {"Some <span>inline</span> HTML.\n", "book.md:1: the HTML <span> is not understood"},
        {"# Title ![](fine.png)\n", "book.md:1: a picture cannot stand in a heading"},
        {"<div align=\"center\">\n\nText.\n", "book.md:1: this <div> is never closed"},
    });
}

// ---- Lines

TEST_F(Publishing, ParagraphsAreJustifiedToTheColumnAsTheReaderMeasuresThem) {
    const TBookDescription book = Publish(kSmall + kProse + "\n\n" + kProse + "\n");
    TLineMeasure measure(book);
    const std::vector<const TLineDescription*> lines = TextLines(book);
    ASSERT_GE(lines.size(), 6u);
    // The page width of 300 less the two side margins of 20.
    const int32_t column = 260;
    size_t lefts = 0;
    for (const TLineDescription* line : lines) {
        // The stored width is the natural one, without the room that justification will add when
        // the line is drawn.
        EXPECT_EQ(measure.NaturalWidth(*line), line->Width);
        EXPECT_LE(line->LeftIndent + line->Width + line->RightIndent, column) << TextOf(*line);
        EXPECT_NE(line->Items.back().Code, ' ') << "no line ends with a space";
        // Adds one for each line set left.
        lefts += line->Alignment == kLeft;
        if (line->Alignment == kJustified) {
            // With a column of 260 a justified line must be wider than 195; a shorter one would
            // show wide gaps.
            EXPECT_GT(line->Width, column * 3 / 4) << "a justified line fills most of its column: " << TextOf(*line);
        }
    }
    EXPECT_EQ(lefts, 2u) << "the last line of each paragraph is set left";
    EXPECT_EQ(lines.back()->Alignment, kLeft);
    EXPECT_EQ(lines.front()->Height, lines.front()->Ascent + lines.front()->Descent);
}

// The breaks of a whole paragraph are chosen together: where setting line by
// line leaves one line very loose, total fit spreads the room more evenly.
TEST_F(Publishing, TotalFitKeepsTheSpacesMoreEvenThanFillingLineByLine) {
    const std::string text =
        "There were doors all round the hall, but they were all locked; and when Alice had been all the way "
        "down one side and up the other, trying every door, she walked sadly down the middle, wondering how "
        "she was ever to get out again.";
    const TBookDescription book = Publish(kSmall + text + "\n");
    TLineMeasure measure(book);
    const std::vector<const TLineDescription*> lines = TextLines(book);
    // The text has no emphasis, so the style of its first character serves for measuring all of
    // it.
    const uint16_t style = lines.front()->Items.front().Style;
    const int32_t space = measure.CharWidth(style, ' '), column = 260;

    // The room left per space on the loosest justified line.
    auto loosest = [&](const std::vector<std::vector<std::string>>& set) {
        // Room per gap is what the words and their single spaces leave of the column, divided by
        // the gaps: seven words 236 wide in 260 leave 24 / 6 = 4. The last line is passed over
        // because it is not stretched. A line of one word has no gap to divide by, so the lines
        // before the last need at least two words.
        double worst = 0;
        for (size_t l = 0; l + 1 < set.size(); ++l) {
            int32_t width = 0;
            for (const std::string& word : set[l])
                for (char c : word) width += measure.CharWidth(style, c);
            width += space * int32_t(set[l].size() - 1);
            worst = std::max(worst, double(column - width) / double(set[l].size() - 1));
        }
        return worst;
    };
    // The published lines split back into words. Hyphenation is off in kSmall, so no word is cut
    // at a line end and the same words can be set again below.
    std::vector<std::vector<std::string>> ours;
    for (const TLineDescription* line : lines) {
        ours.emplace_back();
        std::string word;
        // The added space ends the last word of the line, which would otherwise never be pushed.
        for (char c : TextOf(*line) + " ")
            if (c == ' ') {
                if (!word.empty()) ours.back().push_back(word);
                word.clear();
            } else {
                word += c;
            }
    }
    // First fit: each line takes every word that still fits.
    std::vector<std::vector<std::string>> firstFit(1);
    // Width of the line being filled, single spaces included.
    int32_t width = 0;
    for (const std::vector<std::string>& line : ours)
        for (const std::string& word : line) {
            int32_t w = 0;
            for (char c : word) w += measure.CharWidth(style, c);
            // The first word on a line needs no space before it. With 200 used and a space of 4, a
            // word of 50 needs 254 and stays, while one of 60 needs 264 and opens a new line.
            const int32_t needed = firstFit.back().empty() ? w : width + space + w;
            if (needed > column) {
                firstFit.emplace_back();
                width = w;
            } else {
                width = needed;
            }
            firstFit.back().push_back(word);
        }
    // Being merely no worse is not enough: our loosest line must have less than two thirds of the
    // room per space that first fit's loosest has.
    EXPECT_LT(loosest(ours), loosest(firstFit) / 1.5);
}

TEST_F(Publishing, LongWordsAreHyphenatedAtTheirPatternsWhenThatSetsThemBetter) {
    // Leaves a column of 200 - 10 - 10 = 180 and no hyphenate key, so hyphenation is at its
    // default, which is on.
    const std::string source =
        "---\nlayout: single\npage-width: 200\nmargin-left: 10\nmargin-right: 10\n---\n"
        "Extraordinarily uncharacteristically disproportionate institutionalisation notwithstanding, the "
        "representatives communicated incomprehensible recommendations.\n";
    const TBookDescription hyphenated = Publish(source);
    size_t hyphens = 0;
    for (const TLineDescription* line : TextLines(hyphenated)) {
        const std::string text = TextOf(*line);
        if (text.back() == '-') ++hyphens;
        EXPECT_LE(line->Width, 180);
    }
    EXPECT_GT(hyphens, 0u);
    std::string without = source;
    // Searching from position 3 passes over the opening --- and finds the closing one, in front of
    // which the new key goes.
    without.replace(without.find("---\n", 3), 4, "hyphenate: no\n---\n");
    const TBookDescription whole = Publish(without);
    // The source holds no hyphens of its own, so one at a line end could come from hyphenation
    // alone. Publishing succeeds here because each whole word fits the column; a wider one would
    // be an error.
    for (const TLineDescription* line : TextLines(whole)) EXPECT_NE(TextOf(*line).back(), '-');
}

TEST_F(Publishing, TypographicQuotesAndDashesBecomeTheBooksCharacters) {
    const TBookDescription book = Publish(kSmall + "\"Quoted\" 'single' --- dash -- range ... caf\xC3\xA9\n");
    std::string text;
    for (const TLineDescription* line : TextLines(book)) {
        // Lines are joined with a space, so the expected text does not depend on where the lines
        // break.
        text += (text.empty() ? "" : " ") + TextOf(*line);
        for (const TItemDescription& item : line->Items) EXPECT_NE(item.Code, 150) << "code 150 has no width and is never drawn";
    }
    // Three hyphens give the long dash 0x97, but two give a plain hyphen, since their natural code
    // 0x96 is the 150 ruled out above. Three dots become the single character 0x85.
    EXPECT_EQ(text, "\x93Quoted\x94 \x91single\x92 \x97 dash - range \x85 caf\xE9");
}

// ---- Blocks

TEST_F(Publishing, HeadingsAreCentredAndChaptersStartPages) {
    const TBookDescription book = Publish(kSmall + "# First\n\nOne.\n\n## Section\n\nTwo.\n\n# Second\n\nThree.\n");
    // Two and not three: the first chapter opens on page 0 without an empty page before it, and a
    // second-level heading starts no page.
    ASSERT_EQ(book.Pages.size(), 2u);
    EXPECT_EQ(PageOf(book, "First"), 0);
    EXPECT_EQ(PageOf(book, "Section"), 0);
    EXPECT_EQ(PageOf(book, "Second"), 1);
    for (const TLineDescription* line : TextLines(book))
        if (TextOf(*line) == "First" || TextOf(*line) == "Section") {
            EXPECT_EQ(line->Alignment, kCentre);
        }
    const TBookDescription left = Publish("---\nheading-align: left\n---\n## Left\n");
    EXPECT_EQ(TextLines(left).front()->Alignment, kLeft);
}

TEST_F(Publishing, AHeadingNeverEndsAPageAndParagraphsLeaveNoSingleLineBehind) {
    // Enough short paragraphs to fill most of a page, then a heading and a long paragraph.
    std::string source = kSmall;
    // These short paragraphs are set left, which lets the count further down tell them from the
    // justified lines of the long one.
    for (int i = 0; i < 13; ++i) source += "Line " + std::to_string(i) + ".\n\n";
    source += "## Late heading\n\n" + kProse + " " + kProse + "\n";
    const TBookDescription book = Publish(source);
    const int32_t heading = PageOf(book, "Late heading");
    ASSERT_GE(heading, 0);
    // A heading left behind on the earlier page would give two different page numbers here.
    EXPECT_EQ(PageOf(book, "Alice was beginning"), heading) << "the heading moves with the first line after it";
    for (const TPageDescription& page : book.Pages) {
        std::vector<const TLineDescription*> text;
        for (const TLineDescription& line : page.Lines)
            if (!line.Items.empty()) text.push_back(&line);
        ASSERT_FALSE(text.empty());
        const std::string last = TextOf(*text.back());
        EXPECT_NE(last, "Late heading") << "a heading at the foot of a page";
    }
    // The long paragraph: at least two of its lines on either side of a page break.
    const int32_t lastPage = int32_t(book.Pages.size()) - 1;
    // Where the long paragraph breaks depends on the font's measures. If everything after the
    // heading fits on its page, there is no break to check.
    if (lastPage > heading) {
        size_t first = 0, second = 0;
        // Counts the long paragraph's lines on the heading's page: the justified ones and any that
        // starts with "Alice". The heading is centred and the short paragraphs are set left, so
        // neither is counted.
        for (const TLineDescription& line : book.Pages[size_t(heading)].Lines)
            first += line.Alignment == kJustified || TextOf(line).starts_with("Alice");
        // What stands on the last page can only be the end of the long paragraph, the last block
        // of the source, so each line with items counts.
        for (const TLineDescription& line : book.Pages[size_t(lastPage)].Lines) second += !line.Items.empty();
        EXPECT_GE(first, 2u);
        EXPECT_GE(second, 2u);
    }
}

TEST_F(Publishing, PageBreaksSpaceAndCentredBlocks) {
    const TBookDescription book =
        Publish(kSmall + "Before.\n\n\\newpage\n\n\\vspace{37}\n\n<div align=\"center\">\n\nMiddle.\n\n</div>\n\n"
                         "<div align=\"right\">\n\nRight.\n\n</div>\n");
    ASSERT_EQ(book.Pages.size(), 2u);
    const std::vector<TLineDescription>& lines = book.Pages[1].Lines;
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(lines[0].Items.empty());
    // The requested height arrives unchanged, as a line without items.
    EXPECT_EQ(lines[0].Height, 37) << "explicit space stays at the top of a page";
    for (const TLineDescription& line : lines) {
        if (TextOf(line) == "Middle.") {
            EXPECT_EQ(line.Alignment, kCentre);
        }
        if (TextOf(line) == "Right.") {
            // Alignment 1 is right.
            EXPECT_EQ(line.Alignment, 1);
        }
    }
}

TEST_F(Publishing, TagsAreReadAsHtmlIsWrittenInAnyCaseAndQuoting) {
    // Mixes upper and lower case, an unquoted value, single quotes, a self-closing anchor and a
    // space before the closing bracket. The HTML comment runs over two lines and must leave no
    // text.
    const TBookDescription book = Publish(kSmall +
                                          "<DIV ALIGN=right>\n\nRight.\n\n</Div>\n\n<a name='single'/>\n\n"
                                          "Text<br/>broken <A ID=\"upper\" ></a> here.\n\n<!-- a note\nover lines -->\n");
    EXPECT_EQ(AnchorNames(book), (std::vector<std::string>{"single", "upper"}));
    std::vector<std::string> texts;
    for (const TLineDescription* line : TextLines(book)) texts.push_back(TextOf(*line));
    // The break ends the line after "Text". The inline anchor has a space on either side, yet a
    // single space is left between "broken" and "here."
    EXPECT_EQ(texts, (std::vector<std::string>{"Right.", "Text", "broken here."}));
    EXPECT_EQ(TextLines(book).front()->Alignment, 1);
}

TEST_F(Publishing, ListItemsHangTheirLabelsAndQuotesAreIndentedOnBothSides) {
    const TBookDescription book =
        Publish(kSmall + "- " + kProse + "\n- Short.\n\n1. One\n2. Two\n\n> " + kProse + "\n");
    std::vector<const TLineDescription*> lines = TextLines(book);
    ASSERT_GE(lines.size(), 4u);
    const TLineDescription& first = *lines[0];
    const TLineDescription& second = *lines[1];
    EXPECT_EQ(first.Items[0].Code, 0x95) << "a bullet";
    EXPECT_EQ(first.Items[1].Code, kNoBreakSpace);
    TLineMeasure measure(book);
    // The label is the bullet and the no-break space after it.
    const int32_t label =
        measure.CharWidth(first.Items[0].Style, char(0x95)) + measure.CharWidth(first.Items[1].Style, char(kNoBreakSpace));
    // The first line starts further left by the width of its label. With a label of 12 and a text
    // indent of 20 it would start at 8.
    EXPECT_EQ(first.LeftIndent + label, second.LeftIndent) << "the text of every line starts at one indent";
    EXPECT_GT(second.LeftIndent, 0);
    bool numbered = false, quoted = false;
    for (const TLineDescription* line : lines) {
        numbered = numbered || TextOf(*line).starts_with("2.");
        // The list item holds the same prose and is indented at the left too, so the right indent
        // is what marks a line as the quotation.
        if (TextOf(*line).find("Alice") != std::string::npos && line->LeftIndent > 0 && line->RightIndent > 0)
            quoted = true;
    }
    EXPECT_TRUE(numbered);
    EXPECT_TRUE(quoted);
}

TEST_F(Publishing, CodeKeepsEveryCharacterInTheTypewriterFace) {
    const TBookDescription book = Publish(kSmall + "```\nint  main() {\n    return 0;\n}\n```\n\nUse `a  b` here.\n");
    std::vector<std::string> code;
    // Collects the lines set left, as code is. The closing sentence is also set left, being the
    // last line of its paragraph, so it is taken out by its text, with the two spaces in the
    // inline code run together.
    for (const TLineDescription* line : TextLines(book))
        if (line->Alignment == kLeft && TextOf(*line) != "Use a b here.") code.push_back(TextOf(*line));
    ASSERT_GE(code.size(), 3u);
    // Double spaces and leading indentation survive in a code block.
    EXPECT_EQ(code[0], "int  main() {");
    EXPECT_EQ(code[1], "    return 0;");
    EXPECT_EQ(code[2], "}");
    bool mono = false;
    for (const TStyleDescription& style : book.Styles) mono = mono || style.FontName == "Courier New";
    EXPECT_TRUE(mono);
}

TEST_F(Publishing, ARuleIsAnOrnamentOnALineOfItsOwn) {
    const TBookDescription book = Publish(kSmall + "Above.\n\n***\n\nBelow.\n");
    bool rule = false;
    for (const TLineDescription* line : TextLines(book))
        if (line->Items.size() == 1 && line->Items[0].Style == 2) {
            rule = true;
            EXPECT_EQ(line->Alignment, kCentre);
            EXPECT_GT(book.Images.at(line->Items[0].Code).Width, 20);
        }
    EXPECT_TRUE(rule);
}

// ---- Pictures

TEST_F(Publishing, PicturesStandAloneScaledToTheColumnWithTheirCaption) {
    // Twice the column's width of 260, so it is halved to 260 x 50; the small one fits and keeps
    // its size.
    Picture("wide.png", 520, 100);
    Picture("small.png", 40, 30);
    const TBookDescription book =
        Publish(kSmall + "Text ![](wide.png \"A wide one\") more text.\n\n[![](small.png)](#target)\n\n## Target\n");
    // Holds a line once for each picture item on it, so the size checked below counts pictures,
    // not lines.
    std::vector<const TLineDescription*> pictures;
    for (const TLineDescription* line : TextLines(book))
        for (const TItemDescription& item : line->Items)
            if (item.Style == 1 || (item.Style >= BuiltInStyles && book.Styles[item.Style - BuiltInStyles].Kind != KindChar))
                pictures.push_back(line);
    ASSERT_EQ(pictures.size(), 2u);
    const TImageDescription& wide = book.Images.at(pictures[0]->Items.back().Code);
    EXPECT_EQ(wide.Width, 260);
    EXPECT_EQ(wide.Height, 50) << "scaled, keeping its shape";
    EXPECT_EQ(pictures[0]->Items.size(), 1u) << "on a line of its own";
    EXPECT_EQ(PageOf(book, "A wide one"), 0) << "the caption";
    // A linked picture cannot use a built-in style, as the link is stored in the style; it gets a
    // style of the book's own, of kind KindPicture.
    const TItemDescription linked = pictures[1]->Items.back();
    EXPECT_EQ(book.Images.at(linked.Code).Width, 40) << "never enlarged";
    EXPECT_EQ(book.Styles.at(linked.Style - BuiltInStyles).Link, "#target");
    EXPECT_EQ(book.Styles.at(linked.Style - BuiltInStyles).Kind, KindPicture);
    // The paragraph is split around the picture: the words before and after it stand on lines of
    // their own, all still on the first page.
    EXPECT_EQ(PageOf(book, "Text"), 0);
    EXPECT_EQ(PageOf(book, "more text."), 0);
}

TEST_F(Publishing, TransparentPicturesAreGlyphImagesOnTheKeyColour) {
    Picture("half.png", 20, 10, true);
    const TBookDescription book = Publish("---\nglyph-key-colour: \"#102030\"\n---\n![](half.png)\n");
    const TLineDescription& line = *TextLines(book).front();
    EXPECT_EQ(line.Items.back().Style, 2) << "blended, its key-coloured pixels left out";
    const TImageDescription& image = book.Images.at(line.Items.back().Code);
    // Column 0 lies in the clear left half and takes the key colour. The last pixel is opaque and
    // keeps its red, 200, 30, 40 being C8 1E 28.
    EXPECT_EQ(image.Pixels.front(), 0x102030u);
    EXPECT_EQ(image.Pixels.back(), 0xC81E28u);
    EXPECT_EQ(image.Ascent, image.Height) << "on the baseline";
}

TEST_F(Publishing, TheBooksOwnImagesComeFirstAndNoItemShowsImageZero) {
    const TBookDescription book = Publish("Text.\n");
    // Image 0 and the ten digits, which start at DigitImageBase, 1, and run to 10.
    ASSERT_GE(book.Images.size(), 11u);
    EXPECT_EQ(book.Header.DigitImageBase, 1);
    for (int d = 0; d < 10; ++d) EXPECT_GT(book.Images[size_t(1 + d)].Width, 0) << "digit " << d;
    for (const TLineDescription* line : Lines(book))
        for (const TItemDescription& item : line->Items)
            if (item.Style == 1 || item.Style == 2) {
                // Pictures of both built-in styles are checked, as the item's code is an index
                // into the book's images.
                EXPECT_NE(item.Code, 0);
            }
}

// ---- Links, anchors, page references

TEST_F(Publishing, AnchorsAreNamedAsOnGitHubAndMarkTheirPage) {
    const TBookDescription book = Publish(kSmall +
                                          "# Hello, World!\n\n# Hello World\n\n## Named {#short}\n\n"
                                          "Text <a id=\"inline\"></a> here.\n\n<a id=\"alone\"></a>\n\n# Last\n");
    // Names are lower case with punctuation dropped and spaces made hyphens. "Hello, World!" and
    // "Hello World" therefore meet in one name and the second gets -1; {#short} takes the place of
    // the heading's own text.
    EXPECT_EQ(AnchorNames(book),
              (std::vector<std::string>{"hello-world", "hello-world-1", "short", "inline", "alone", "last"}));
    EXPECT_EQ(AnchorNamed(book, "hello-world").Page, 0);
    // The second first-level heading opens page 1, and the section under it stays there.
    EXPECT_EQ(AnchorNamed(book, "short").Page, 1);
    // "# Last" opens page 2. The anchor stands before it in the source and must move over with it,
    // or a link to it would lead to the page before.
    EXPECT_EQ(AnchorNamed(book, "alone").Page, 2) << "an anchor alone goes with the line after it";
    for (size_t p = 0; p < book.Pages.size(); ++p)
        for (const TLineDescription& line : book.Pages[p].Lines)
            for (const TItemDescription& item : line.Items)
                if (item.Style == kAnchorMark) {
                    // A mark's code is an index into the anchors, so each anchor's recorded page
                    // is checked against the page its mark really stands on.
                    EXPECT_EQ(book.Anchors.at(item.Code).Page, int32_t(p));
                }
}

TEST_F(Publishing, LinksCarryTheirTargetAndPageReferencesFollowACharacterOfTheirText) {
    const TBookDescription book =
        Publish(kSmall + "See [the end](#end) or [the web](https://example.org/a?b=c) on page [](#end) now.\n\n"
                         "[](#end) starts a line.\n\n# End\n");
    std::vector<std::string> links;
    for (const TStyleDescription& style : book.Styles)
        if (!style.Link.empty()) {
            links.push_back(style.Link);
            EXPECT_TRUE(style.Flags & TStyleFont::Underline);
        }
    // One style for each link with a text, in order of appearance. The two page references add
    // none, though they lead to #end as well.
    EXPECT_EQ(links, (std::vector<std::string>{"#end", "https://example.org/a?b=c"}));
    size_t references = 0;
    TLineMeasure measure(book);
    for (const TLineDescription* line : TextLines(book))
        for (size_t i = 0; i < line->Items.size(); ++i)
            if (line->Items[i].Style == kPageReference) {
                ++references;
                // The reader measures a reference in the font of the character before it, so even
                // the reference that opens a paragraph needs one. Asserting also keeps i - 1 in
                // range below.
                ASSERT_GT(i, 0u) << "a character before it on its line";
                EXPECT_TRUE(measure.IsCharStyle(line->Items[i - 1].Style));
                EXPECT_EQ(book.Anchors.at(line->Items[i].Code).Name, "end");
            }
    // One inside a sentence and one at the start of a paragraph.
    EXPECT_EQ(references, 2u);
}

TEST_F(Publishing, AContentsListSetsItsPageNumbersAtTheRightEdge) {
    const TBookDescription book = Publish(kSmall +
                                          "- [Chapter one](#one) [](#one)\n"
                                          "  - [A section with a long name](#section) [](#section)\n"
                                          "- [Chapter two](#two) [](#two)\n\n# One\n\n## Section\n\n# Two\n");
    TLineMeasure measure(book);
    size_t entries = 0;
    for (const TLineDescription* line : TextLines(book)) {
        // Passes over the headings, which do not end in a page reference.
        if (line->Items.back().Style != kPageReference) continue;
        ++entries;
        // Justification is what pushes the number to the right edge, by giving the line's spare
        // room to its ordinary spaces.
        EXPECT_EQ(line->Alignment, kJustified);
        EXPECT_NE(line->Items.front().Code, 0x95) << "no bullet";
        size_t widened = 0;
        // Counts the ordinary spaces before the reference. The five spaces inside "A section with
        // a long name" must not be among them, or they would share the room and the title would be
        // pulled apart.
        for (size_t i = 0; i + 1 < line->Items.size(); ++i)
            widened += line->Items[i].Code == ' ' && measure.IsCharStyle(line->Items[i].Style);
        EXPECT_EQ(widened, 1u) << "only the space before the number takes the room: " << TextOf(*line);
        EXPECT_EQ(line->Items[line->Items.size() - 2].Code, ' ');
    }
    EXPECT_EQ(entries, 3u);
    EXPECT_GT(TextLines(book)[1]->LeftIndent, TextLines(book)[0]->LeftIndent) << "a nested entry is indented";
}

TEST_F(Publishing, ASpreadEndsOnACompletePairAndRunningHeadsTopContinuedPages) {
    std::string source = "---\ntitle: Heads\nrunning-heads: yes\n---\n# Chapter\n\n";
    // Enough text to run past the page the chapter opens on, so that there is a continued page to
    // carry a running head.
    for (int i = 0; i < 8; ++i) source += kProse + "\n\n";
    const TBookDescription book = Publish(source);
    // The cover page stands alone and the rest come in pairs, so the total is odd: text that ends
    // on page 1 still needs a page 2, for 3 in all.
    EXPECT_EQ(book.Pages.size() % 2, 1u);
    ASSERT_GE(book.Pages.size(), 2u);
    // Running heads are set in capitals: "Heads" from the front matter becomes "HEADS".
    EXPECT_EQ(TextOf(book.Pages[1].Lines.front()), "HEADS") << "the left page shows the book's title";
    // The right page may have been added just to complete the pair and hold no lines, in which
    // case it has no head to look at.
    if (book.Pages.size() > 2 && !book.Pages[2].Lines.empty()) {
        EXPECT_EQ(TextOf(book.Pages[2].Lines.front()), "CHAPTER") << "the right page its chapter";
    }
    EXPECT_NE(TextOf(book.Pages[0].Lines.front()), "HEADS") << "not on the page a chapter opens";
}

}  // namespace
