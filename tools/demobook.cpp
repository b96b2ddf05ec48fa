/*
 * Builds the demonstration book in memory: draws its images, typesets its text, deals the lines
 * out to pages and encodes the result with WriteBook. Marked prose runs through Typographic and
 * MarkedSpans into styled spans, TTypesetter measures and breaks the spans into lines, and TPager
 * stacks the lines into pages. The Set functions run in reading order, since the pager appends to
 * the current page and records there which page an anchor mark lands on. The enums for images,
 * styles and anchors are indices into tables filled by other functions, so an enum and its table
 * must change together.
 */
#include "tools/demobook.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "book/bookstyle.h"
#include "platform/platform.h"
#include "tools/demotext.h"

namespace {

// ---- Geometry: two 480 x 640 pages side by side fit a 1024 x 768 screen.

constexpr int32_t kWidth = 960;
constexpr int32_t kHeight = 640;
constexpr int32_t kOuterMargin = 48;
constexpr int32_t kLeftMargin = kOuterMargin;
constexpr int32_t kRightMargin = kWidth / 2 + kOuterMargin;  // the left page's column ends 48 px before the fold
constexpr int32_t kTopMargin = 50;
constexpr int32_t kBottomMargin = 64;
// One page's text column: 960 - (48 + 528) = 384 pixels, from x = 48 to x = 432 on the left page.
constexpr int32_t kColumn = kWidth - (kLeftMargin + kRightMargin);
constexpr int32_t kLineLimit = kHeight - kBottomMargin;  // a line's bottom edge must stay above this
constexpr int32_t kFirstPairedPage = 1;

// Two columns of 384 take 768 of the 960 pixels and leave 192, the four outer margins of 48.
static_assert(2 * kColumn < kWidth, "the demo book is laid out in spreads");

// Styles and text colours use this layout, image pixels the one below; mixing them up swaps red
// and blue. Colour(150, 42, 38) is 0x262A96, Pixel(150, 42, 38) is 0x962A26.
constexpr int32_t Colour(int r, int g, int b) { return r | g << 8 | b << 16; }  // red in the low byte
constexpr uint32_t Pixel(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

constexpr uint32_t kPaper = Pixel(247, 241, 227);  // also the key colour of glyph images
constexpr uint32_t kFold = Pixel(214, 204, 184);

// ---- Images, styles and anchors of the book

// Image 0 is never shown by an item: an item with code 0 is drawn at the page's corner.
enum TImageIndex : uint16_t { PaperImage = 0, PictureImage = 1, OrnamentImage = 2, FirstDigitImage = 3 };

// Indices into the written style table. From Body on, the order must equal that of DemoStyles,
// because FontOf and the writer both put the book's style k at BuiltInStyles + k; a name inserted
// in one list alone shifts the styles after it.
enum TStyleIndex : uint16_t {
    PictureStyle = 1,
    GlyphStyle = 2,
    AnchorStyle = 3,
    AnchorRefStyle = 4,
    Body = BuiltInStyles,
    BodyItalic,
    BodyBold,
    Accent,
    Heading,
    ChapterLabel,
    Subtitle,
    RunningHead,
    Note,
    Title,
    Author,
    KeyName,
    LinkChapter,
    LinkContents,
    LinkGutenberg,
};

enum TAnchorIndex : uint16_t { ChapterAnchor = 0, ContentsAnchor = 1 };

constexpr int32_t kInk = Colour(44, 36, 30);
constexpr int32_t kLinkBlue = Colour(30, 74, 160);
constexpr int32_t kRed = Colour(150, 42, 38);

std::vector<TStyleDescription> DemoStyles() {
    const uint8_t bold = TStyleFont::Bold, italic = TStyleFont::Italic, underline = TStyleFont::Underline;
    const std::string serif = "Times New Roman", sans = "Arial";
    return {
        {serif, 0, 12, kInk, KindChar, ""},                                       // Body
        {serif, italic, 12, kInk, KindChar, ""},                                  // BodyItalic
        {serif, bold, 12, kInk, KindChar, ""},                                    // BodyBold
        {serif, bold, 11, kRed, KindChar, ""},                                    // Accent
        {sans, bold, 15, Colour(52, 70, 112), KindChar, ""},                      // Heading
        {sans, bold, 10, kRed, KindChar, ""},                                     // ChapterLabel
        {serif, italic, 17, Colour(58, 46, 38), KindChar, ""},                    // Subtitle
        {sans, 0, 8, Colour(140, 124, 104), KindChar, ""},                        // RunningHead
        {sans, 0, 9, Colour(112, 100, 88), KindChar, ""},                         // Note
        {serif, bold, 26, Colour(122, 32, 30), KindChar, ""},                     // Title
        {serif, italic, 16, Colour(62, 50, 40), KindChar, ""},                    // Author
        {sans, bold, 10, Colour(64, 64, 72), KindChar, ""},                       // KeyName
        {serif, underline, 12, kLinkBlue, KindChar, "#chapter1"},                 // LinkChapter
        {serif, underline, 12, kLinkBlue, KindChar, "#contents"},                 // LinkContents
        {serif, underline, 12, kLinkBlue, KindChar, "https://www.gutenberg.org/"},  // LinkGutenberg
    };
}

TBookHeader DemoHeader() {
    TBookHeader h;
    h.Title = "Alice's Adventures in Wonderland";
    h.Author = "Lewis Carroll";
    h.Publisher = "Leafkit";
    h.Edition = "Demonstration edition";
    h.Width = kWidth;
    h.Height = kHeight;
    h.LeftMargin = kLeftMargin;
    h.TopMargin = kTopMargin;
    h.RightMargin = kRightMargin;
    h.BottomMargin = kBottomMargin;
    h.BackgroundImage = PaperImage;
    h.DigitImageBase = FirstDigitImage;
    h.GlyphTransparency = 0;
    // The bytes go in the order blue, green, red: 227, 241, 247. The ornament and the digits are
    // drawn on this same kPaper, so their background and the key colour have to stay equal.
    h.GlyphKeyColour = {uint8_t(kPaper), uint8_t(kPaper >> 8), uint8_t(kPaper >> 16)};
    h.PrintEnabled = 1;
    // Page 0, the cover, stands alone and pairs begin at index 1, so odd indices are left pages.
    // TPager::OnLeftPage and SetClosingPage depend on this.
    h.FirstPairedPage = kFirstPairedPage;
    h.FoldLine = 1;
    h.FoldLineColour = int32_t(kFold);
    return h;
}

// ---- Procedural pictures

// The colour a fraction t of the way from a to b.
uint32_t Mix(uint32_t a, uint32_t b, double t) {
    // Works on the three 8-bit channels separately. t has to stay within 0..1, otherwise a channel
    // can leave 0..255 and spill into its neighbours. Halfway from 0 to 255 is 127.5, which rounds
    // to 128.
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        double x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
        out |= uint32_t(std::lround(x + (y - x) * t)) << shift;
    }
    return out;
}

// An image under construction. Shapes are blended over what is already there, so the order of the
// calls decides what covers what; the result is taken out of Image.
struct TCanvas {
    TCanvas(int32_t width, int32_t height, uint32_t fill) : Image{width, height, 0, 0, {}} {
        Image.Pixels.assign(size_t(width) * size_t(height), fill);
    }
    uint32_t& At(int32_t x, int32_t y) { return Image.Pixels[size_t(y) * size_t(Image.Width) + size_t(x)]; }
    // Mixes colour into the pixel by coverage 0..1.
    void Blend(int32_t x, int32_t y, uint32_t colour, double coverage) { At(x, y) = Mix(At(x, y), colour, coverage); }
    // Fills the shape given by inside(x, y) with 4 x 4 samples per pixel for smooth edges.
    template <class Inside>
    void FillShape(uint32_t colour, Inside inside) {
        // Visits just the pixels of the image, so a shape may reach past the edges and is cut off
        // there.
        for (int32_t y = 0; y < Image.Height; ++y)
            for (int32_t x = 0; x < Image.Width; ++x) {
                int hits = 0;
                // The samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel in both
                // directions. Eight hits of sixteen give a coverage of 0.5, an even mix of the
                // shape's colour and what lies beneath.
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4) ? 1 : 0;
                if (hits) Blend(x, y, colour, hits / 16.0);
            }
    }
    void FillEllipse(double cx, double cy, double rx, double ry, uint32_t colour) {
        FillShape(colour, [=](double x, double y) {
            double dx = (x - cx) / rx, dy = (y - cy) / ry;
            return dx * dx + dy * dy <= 1;
        });
    }
    TImageDescription Image;
};

// A small deterministic hash: the same tile on every build.
uint32_t Hash(uint32_t x, uint32_t y) {
    uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Cream paper with fine grain and faint fibres; every pattern repeats with the
// tile so the tiling shows no seams.
TImageDescription PaperTile() {
    constexpr int32_t size = 96;
    TCanvas tile(size, size, kPaper);
    // One full turn per tile width. The factors of x and y in the waves below must stay whole
    // numbers: moving x by 96 adds three full turns to the first sine and one to the second, so
    // opposite edges meet.
    const double turn = 2 * 3.14159265358979 / size;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            // The remainder 0..6 becomes an int before 3 is taken off, giving -3..3; in unsigned
            // arithmetic the negative values would wrap.
            double grain = int(Hash(uint32_t(x), uint32_t(y)) % 7) - 3;
            double fibre = 1.2 * std::sin(turn * (3 * x + y)) * std::sin(turn * (x - 2 * y));
            // At most 4 either way, as 3 + 1.2 rounds to 4. The three channels get the same shade,
            // so the paper turns lighter or darker as a whole; its red, 247, ranges over 243..251.
            int shade = int(std::lround(grain + fibre));
            uint32_t base = kPaper;
            uint32_t out = 0;
            for (int shift = 0; shift <= 16; shift += 8)
                out |= uint32_t(std::clamp(int((base >> shift) & 0xFF) + shade, 0, 255)) << shift;
            tile.At(x, y) = out;
        }
    return tile.Image;
}

// Evening over the hills, a rabbit-hole and the White Rabbit hurrying to it.
TImageDescription Picture() {
    constexpr int32_t w = 300, h = 190;
    TCanvas c(w, h, 0);
    // The scene is painted from back to front: sky, sun, hills, hole, rabbit, frame. A new shape
    // has to come after whatever it is meant to cover.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) c.At(x, y) = Mix(Pixel(44, 70, 138), Pixel(250, 206, 150), double(y) / h);
    c.FillEllipse(214, 84, 40, 40, Pixel(255, 236, 186));
    c.FillEllipse(214, 84, 26, 26, Pixel(255, 246, 214));
    // The height of the ridge at x. As y grows downwards, points with a greater y are the ground
    // below it. The first ridge swings between 128 - 18 = 110 and 128 + 18 = 146.
    auto hill = [](double x, double base, double height, double period, double phase) {
        return base - height * std::sin(x / period + phase);
    };
    c.FillShape(Pixel(112, 146, 92), [&](double x, double y) { return y > hill(x, 128, 18, 40, 0.6); });
    c.FillShape(Pixel(74, 116, 64), [&](double x, double y) { return y > hill(x, 156, 12, 28, 2.1); });
    c.FillEllipse(96, 166, 30, 10, Pixel(46, 34, 26));
    c.FillEllipse(96, 168, 22, 6, Pixel(22, 16, 12));
    const uint32_t white = Pixel(250, 250, 246);
    c.FillEllipse(168, 156, 17, 11, white);                                   // body
    c.FillEllipse(150, 146, 8, 7, white);                                     // head
    c.FillEllipse(146, 130, 2.6, 10, white);                                  // ears
    c.FillEllipse(153, 131, 2.6, 10, white);
    c.FillEllipse(185, 152, 5, 5, white);                                     // tail
    c.FillEllipse(147, 145, 1.3, 1.3, Pixel(214, 70, 90));                    // pink eye
    c.FillEllipse(166, 150, 4, 3.5, Pixel(222, 182, 62));                     // the watch
    for (int32_t x = 0; x < w; ++x) c.At(x, 0) = c.At(x, h - 1) = Pixel(70, 56, 44);
    for (int32_t y = 0; y < h; ++y) c.At(0, y) = c.At(w - 1, y) = Pixel(70, 56, 44);
    c.Image.Ascent = h;
    return c.Image;
}

// A rule with a diamond in the middle, drawn on the key colour so only the ink shows.
TImageDescription Ornament() {
    constexpr int32_t w = 140, h = 15;
    TCanvas c(w, h, kPaper);
    const uint32_t ink = Pixel(160, 120, 80);
    const double mid = w / 2.0, cy = h / 2.0;
    // Distances are taken from the centre (70, 7.5). The diamond reaches 7 pixels each way; the
    // rules start 10 pixels out, and their half thickness falls towards 0 at the image's edge: 35
    // pixels out it is 0.4.
    c.FillShape(ink, [=](double x, double y) {
        double dx = std::abs(x - mid), dy = std::abs(y - cy);
        if (dx / 7 + dy / 7 <= 1) return true;                    // the diamond
        double halfThick = 0.8 * (1 - dx / mid);                  // rules thinning outwards
        return dx > 10 && dy <= halfThick;
    });
    c.FillEllipse(mid - 14, cy, 2, 2, ink);
    c.FillEllipse(mid + 14, cy, 2, 2, ink);
    // Three of the 15 rows hang below the baseline. With 14 above and 18 below, ImageLine
    // therefore gives an ascent of 26, a descent of 21 and a height of 47.
    c.Image.Ascent = h - 3;
    return c.Image;
}

// A page-number digit drawn with the text layer on the key colour.
TImageDescription DigitImage(plat::TFontId font, char digit) {
    std::string text(1, digit);
    plat::TFontMetrics metrics = plat::FontMetrics(font);
    int32_t width = plat::TextWidth(font, text), height = metrics.Height;
    std::vector<uint8_t> bgra(size_t(width) * size_t(height) * 4);
    // The background is filled in before the text is drawn, so pixels the digit does not touch
    // keep the key colour.
    for (size_t i = 0; i < bgra.size(); i += 4) {
        bgra[i] = uint8_t(kPaper), bgra[i + 1] = uint8_t(kPaper >> 8), bgra[i + 2] = uint8_t(kPaper >> 16);
    }
    // The context draws straight into bgra, which must keep its size and place until the pixels
    // are read back below.
    plat::TDeviceContext dc = plat::MemoryContext({bgra.data(), width, height});
    plat::SelectFont(dc, font);
    dc.TextColour = uint32_t(Colour(120, 98, 78));
    plat::DrawText(dc, 0, 0, text);
    TImageDescription image{width, height, metrics.Ascent, 0, {}};
    image.Pixels.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The buffer's first row is the bottom one while Pixels starts at the top, so the rows
            // are turned over here.
            const uint8_t* p = &bgra[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
            image.Pixels[size_t(y) * size_t(width) + size_t(x)] = Pixel(p[2], p[1], p[0]);
        }
    return image;
}

// ---- Typesetting

// Turns the prose markup's ASCII into the book's Windows-1252 text: curly
// quotes and em dashes. The markup characters themselves pass through.
std::string Typographic(std::string_view text) {
    std::string out;
    // Starting as a space makes a quote at the very beginning an opening one.
    char before = ' ';  // the last character that is not markup
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // The side of a quote follows from what precedes it: after a space, bracket, dash or
        // opening quote it opens, otherwise it closes. The apostrophe in "Alice's" follows an e
        // and so becomes 0x92, the closing form.
        bool opening = before == ' ' || before == '(' || before == '\x97' || before == '\x93' || before == '\x91';
        if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            out += '\x97';
            ++i;
        } else if (c == '\'') {
            out += opening ? '\x91' : '\x92';
        } else if (c == '"') {
            out += opening ? '\x93' : '\x94';
        } else {
            out += c;
        }
        // Skipping markup lets a quote behind _ or { be judged by the character before the markup:
        // in "said _'yes'_" the first quote still follows a space. The converted character is
        // stored, which is why the test above looks for 0x97, 0x93 and 0x91.
        if (c != '_' && c != '{' && c != '}') before = out.back();
    }
    return out;
}

// A piece of a paragraph in one style; anchor marks and references carry the
// anchor in Code and no text.
struct TSpan {
    uint16_t Style = Body;
    std::string Text;
    uint16_t Code = 0;
};

// Splits marked prose into spans: _italic_ and {accent}.
std::vector<TSpan> MarkedSpans(std::string_view marked, uint16_t plain, uint16_t italic, uint16_t accent) {
    std::vector<TSpan> spans;
    uint16_t style = plain;
    // The whole text is converted before it is split, so quotes are judged across changes of
    // style.
    std::string text = Typographic(marked);
    for (char c : text) {
        // An underscore switches between italic and plain, while } goes back to plain whatever
        // came before, so styles do not nest. "a _b_ c" becomes "a " in plain, "b" in italic and "
        // c" in plain.
        uint16_t next = style;
        if (c == '_') next = style == italic ? plain : italic;
        else if (c == '{') next = accent;
        else if (c == '}') next = plain;
        // Text that starts plain changes no style, so the test for an empty list opens its first
        // span; without it back() below would have nothing to refer to.
        if (next != style || spans.empty()) {
            style = next;
            spans.push_back({style, "", 0});
            if (c == '_' || c == '{' || c == '}') continue;
        }
        spans.back().Text += c;
    }
    return spans;
}

enum TAlignment : uint8_t { AlignLeft = 0, AlignRight = 1, AlignCentre = 2, AlignJustify = 3 };

// A paragraph before line breaking. The code below fills it by position in brace lists, so
// reordering the fields would silently swap indents and leading.
struct TParagraph {
    std::vector<TSpan> Spans;
    uint8_t Alignment = AlignJustify;  // justified paragraphs end on a left-aligned line
    int32_t FirstIndent = 0;
    int32_t LeftIndent = 0;
    int32_t RightIndent = 0;
    int32_t Leading = 3;  // pixels added above each line
};

// A word with the space before it, if any; lines break only between words.
struct TWord {
    std::vector<TItemDescription> Items;
    // Excludes the space, which counts only when the word does not start a line.
    int32_t Width = 0;
    std::optional<TItemDescription> Space;
    int32_t SpaceWidth = 0;
};

// Turns paragraphs into finished lines with measured widths and heights. It owns one font per book
// style, created in the order of the style list and deleted in the destructor; a copy would delete
// the same fonts a second time, so copying is disabled.
class TTypesetter {
public:
    explicit TTypesetter(const std::vector<TStyleDescription>& styles) {
        for (const TStyleDescription& style : styles) {
            TStyleFont font;
            font.SetName(style.FontName);
            font.Flags = style.Flags;
            font.Size = style.Size;
            Fonts.push_back(plat::CreateFont(FontSpecOf(font)));
        }
    }
    ~TTypesetter() {
        for (plat::TFontId font : Fonts) plat::DeleteFont(font);
    }
    TTypesetter(const TTypesetter&) = delete;
    TTypesetter& operator=(const TTypesetter&) = delete;

    // The style must be one of the book's own: index 5 gives Fonts[0]. A built-in style makes the
    // difference negative, which turns into a huge index, and at() throws std::out_of_range.
    plat::TFontId FontOf(uint16_t style) const { return Fonts.at(style - BuiltInStyles); }

    // Breaks greedily: a word joins the current line if it fits, otherwise the line is finished
    // and the word starts the next one. A paragraph without words still yields one empty line, as
    // high as its leading.
    std::vector<TLineDescription> Set(const TParagraph& paragraph) const {
        std::vector<TLineDescription> lines;
        std::vector<TWord> words = Words(paragraph.Spans);
        TLineDescription line = NewLine(paragraph, paragraph.FirstIndent);
        for (TWord& word : words) {
            int32_t room = kColumn - line.LeftIndent - line.RightIndent;
            bool first = line.Items.empty();
            // With room for 384 pixels, a line at 350, a space of 3 and a word of 40 would reach
            // 393, so the word moves to a new line. A line of exactly 384 still fits.
            int32_t added = word.Width + (first || !word.Space ? 0 : word.SpaceWidth);
            // Requiring a word on the line already means that one wider than the room is placed
            // alone and runs over, with no empty line before it.
            if (!first && line.Width + added > room) {
                lines.push_back(Finish(std::move(line), paragraph));
                line = NewLine(paragraph, 0);
                // Drops the space at which the line was broken, so the new line starts with the
                // word itself.
                first = true;
            }
            if (!first && word.Space) {
                line.Items.push_back(*word.Space);
                line.Width += word.SpaceWidth;
            }
            line.Items.insert(line.Items.end(), word.Items.begin(), word.Items.end());
            line.Width += word.Width;
        }
        lines.push_back(Finish(std::move(line), paragraph));
        if (paragraph.Alignment == AlignJustify) lines.back().Alignment = AlignLeft;
        return lines;
    }

    // One centred line holding a single image item.
    static TLineDescription ImageLine(const TImageDescription& image, uint16_t index, uint16_t style, int32_t above,
                                      int32_t below) {
        TLineDescription line;
        line.Alignment = AlignCentre;
        line.Items = {{index, style}};
        line.Width = image.Width;
        line.Ascent = above + image.Ascent;
        line.Descent = below + image.Height - image.Ascent;
        line.Height = line.Ascent + line.Descent;
        return line;
    }

    // A line without items. TPager::Add recognises vertical space by that and drops it at the top
    // of a page.
    static TLineDescription Space(int32_t height) {
        TLineDescription line;
        line.Ascent = line.Height = height;
        return line;
    }

private:
    // Characters are measured singly, so line widths are plain sums without kerning between pairs.
    int32_t CharWidth(uint16_t style, char c) const { return plat::TextWidth(FontOf(style), std::string_view(&c, 1)); }

    std::vector<TWord> Words(const std::vector<TSpan>& spans) const {
        std::vector<TWord> words(1);
        uint16_t lastCharStyle = Body;
        for (const TSpan& span : spans) {
            if (span.Style == AnchorStyle || span.Style == AnchorRefStyle) {
                // The anchor joins the word being built, so it cannot be separated by a line break
                // from text that touches it. A mark adds no width.
                words.back().Items.push_back({span.Code, span.Style});
                // A reference is as wide as "0000" in the font drawn before it.
                if (span.Style == AnchorRefStyle) words.back().Width += plat::TextWidth(FontOf(lastCharStyle), "0000");
                continue;
            }
            lastCharStyle = span.Style;
            for (char c : span.Text) {
                if (c == ' ') {
                    // A space ends the current word and is kept with the next one. Several spaces
                    // in a row land on the same empty word and count as one.
                    if (!words.back().Items.empty()) words.emplace_back();
                    words.back().Space = TItemDescription{uint8_t(' '), span.Style};
                    words.back().SpaceWidth = CharWidth(span.Style, ' ');
                    continue;
                }
                // The cast keeps codes from 0x80 up within a byte: where char is signed, 0x97
                // would otherwise be stored as 0xFF97.
                words.back().Items.push_back({uint8_t(c), span.Style});
                words.back().Width += CharWidth(span.Style, c);
                // The new word has no Space, so if both parts stay on one line nothing comes
                // between them: "a", 0x97, "b" gives the words "a" with its dash and "b".
                if (c == '\x97') words.emplace_back();  // a line may break after an em dash
            }
        }
        // Text ending in a space or a dash leaves an empty word behind, which would add a stray
        // space to the line's items and width.
        std::erase_if(words, [](const TWord& w) { return w.Items.empty(); });
        return words;
    }

    static TLineDescription NewLine(const TParagraph& paragraph, int32_t extraIndent) {
        TLineDescription line;
        line.Alignment = paragraph.Alignment;
        line.LeftIndent = paragraph.LeftIndent + extraIndent;
        line.RightIndent = paragraph.RightIndent;
        return line;
    }

    // Ascent and descent from the fonts on the line; an anchor reference uses
    // the font of the character before it, as the reader measures it.
    TLineDescription Finish(TLineDescription line, const TParagraph& paragraph) const {
        uint16_t lastCharStyle = Body;
        int32_t ascent = 0, descent = 0;
        for (const TItemDescription& item : line.Items) {
            if (item.Style >= BuiltInStyles) lastCharStyle = item.Style;
            // An anchor mark has no font of its own and adds no height. A reference is measured
            // with lastCharStyle, which is Body when no character came before it.
            if (item.Style < BuiltInStyles && item.Style != AnchorRefStyle) continue;
            plat::TFontMetrics m = plat::FontMetrics(FontOf(lastCharStyle));
            ascent = std::max(ascent, m.Ascent);
            descent = std::max(descent, m.Descent);
        }
        // Leading goes above the text: ascent 15 and descent 4 with a leading of 3 give 18 + 4 =
        // 22.
        line.Ascent = ascent + paragraph.Leading;
        line.Descent = descent;
        line.Height = line.Ascent + line.Descent;
        return line;
    }

    std::vector<plat::TFontId> Fonts;  // per book style, from index 5
};

// ---- Pages

// Fills pages line by line. A page started because the last one was full gets
// the running head of its side; anchors take the page their mark lands on.
class TPager {
public:
    // Keeps a reference to the caller's table and writes page numbers into it. The table must
    // outlive the pager and hold an entry for an anchor before its mark is placed, as Place looks
    // it up with at().
    explicit TPager(std::vector<TAnchor>& anchors) : Anchors(anchors) {}

    void Add(const TLineDescription& line) {
        // The fit is tested first, so a space that does not fit opens a new page and is then
        // dropped there. With the limit at 576, a line of 26 at Top 550 moves on and one of 25
        // stays. A line too tall for any page is still placed, on a fresh one.
        if (Pages.empty() || Top + line.Height >= kLineLimit) StartPage(true);
        if (line.Items.empty() && AtPageTop) return;  // no space at the top of a page
        Place(line);
    }
    void Add(const std::vector<TLineDescription>& lines) {
        for (const TLineDescription& line : lines) Add(line);
    }
    // Opens a page without a running head, even if the current page is still empty.
    void BreakPage() { StartPage(false); }
    void SetRunningHeads(std::vector<TLineDescription> left, std::vector<TLineDescription> right) {
        LeftHead = std::move(left);
        RightHead = std::move(right);
    }
    int32_t PageCount() const { return int32_t(Pages.size()); }
    // Judges the last page, whose index is PageCount() - 1. Index 1 gives remainder 0, a left
    // page, and index 2 gives 1, a right page. The cover, index 0, gives -1 and so does not count
    // as left.
    bool OnLeftPage() const { return (PageCount() - 1 - kFirstPairedPage) % 2 == 0; }

    std::vector<TPageDescription> Pages;

private:
    void StartPage(bool continued) {
        // The page is added before a head is chosen, because OnLeftPage judges the page added
        // last.
        Pages.emplace_back();
        Top = kTopMargin;
        if (continued)
            for (const TLineDescription& line : OnLeftPage() ? LeftHead : RightHead) Place(line);
        // Set after the heads, since placing them clears it: a space right below a running head is
        // then dropped as at a bare page top. The space belonging to the head itself goes through
        // Place and is kept.
        AtPageTop = true;
    }
    // Does not ask whether the line fits; Add does that. An anchor whose mark is on the line gets
    // the zero-based index of this page.
    void Place(const TLineDescription& line) {
        for (const TItemDescription& item : line.Items)
            if (item.Style == AnchorStyle) Anchors.at(item.Code).Page = PageCount() - 1;
        Pages.back().Lines.push_back(line);
        Top += line.Height;
        AtPageTop = AtPageTop && line.Items.empty();
    }

    std::vector<TAnchor>& Anchors;
    std::vector<TLineDescription> LeftHead, RightHead;
    int32_t Top = kTopMargin;
    bool AtPageTop = true;
};

TParagraph Centred(std::vector<TSpan> spans, int32_t leading = 3) {
    return {std::move(spans), AlignCentre, 0, 0, 0, leading};
}

TParagraph Prose(std::string_view marked, int32_t firstIndent) {
    return {MarkedSpans(marked, Body, BodyItalic, Accent), AlignJustify, firstIndent, 0, 0, 3};
}

void SetCover(const TTypesetter& type, TPager& pager, const TImageDescription& picture,
              const TImageDescription& ornament) {
    pager.BreakPage();
    pager.Add(TTypesetter::Space(30));
    // Text given directly as spans does not pass through Typographic, so its apostrophes and
    // dashes are written as Windows-1252 bytes. A hex escape also swallows hex digits that follow
    // it: before a letter from a to f the string literal would have to be split.
    pager.Add(type.Set(Centred({{Title, "Alice\x92s Adventures"}})));
    pager.Add(type.Set(Centred({{Title, "in Wonderland"}})));
    pager.Add(TTypesetter::ImageLine(ornament, OrnamentImage, GlyphStyle, 14, 18));
    pager.Add(TTypesetter::ImageLine(picture, PictureImage, PictureStyle, 0, 24));
    pager.Add(type.Set(Centred({{Author, "Lewis Carroll"}})));
    pager.Add(TTypesetter::Space(40));
    pager.Add(type.Set(Centred({{LinkChapter, "Begin reading"}})));
    pager.Add(type.Set(Centred({{Note, "A Leafkit demonstration book"}}, 10)));
}

void SetAbout(const TTypesetter& type, TPager& pager) {
    pager.BreakPage();
    pager.Add(type.Set(Centred({{Heading, "About this book"}})));
    pager.Add(TTypesetter::Space(10));
    pager.Add(type.Set(Prose("This little book shows what Leafkit does: the program carries its book, laid out in "
                             "advance, and shows it as the page itself, one page or two facing pages at a time. "
                             "There are no menus; the controls stay hidden until the mouse comes near them.",
                             0)));
    pager.Add(TTypesetter::Space(8));
    const std::vector<std::pair<const char*, const char*>> keys = {
        {"Enter, Down", "next page"},
        {"Up", "previous page"},
        {"Backspace", "back along the links you followed"},
        {"Escape", "minimise the window"},
        {"F4", "close the book"},
    };
    for (const auto& [key, what] : keys) {
        // The 24 is the left indent of the whole paragraph, so an entry that wraps keeps its
        // second line level with its key.
        TParagraph line{{{KeyName, key}, {Body, std::string(" \x97 ") + what}}, AlignLeft, 0, 24, 0, 3};
        pager.Add(type.Set(line));
    }
    pager.Add(TTypesetter::Space(8));
    TParagraph links = Prose("Move the mouse into a corner of the page to see the turned-up corner; hold the "
                             "button down there and the pages keep turning. Drag the page anywhere else to move the "
                             "window. Underlined words are links: this one leads to ",
                             0);
    // The spans are added before Set, so the paragraph is broken as one. The space before the link
    // belongs to the Body span and is not underlined, and the comma after it joins the word
    // "chapter", so no line can start with it.
    links.Spans.push_back({LinkChapter, "the first chapter"});
    links.Spans.push_back({Body, ", and one that leaves the book opens in your browser; Backspace brings you back."});
    pager.Add(type.Set(links));
    pager.Add(TTypesetter::Space(8));
    pager.Add(type.Set(TParagraph{{{Body, "The text is the first chapter of "},
                                   {BodyItalic, "Alice\x92s Adventures in Wonderland"},
                                   {Body, ", first published in 1865 and in the public domain; you will find the "
                                          "whole book, and many thousands more, at "},
                                   {LinkGutenberg, "Project Gutenberg"},
                                   {Body, "."}},
                                  AlignJustify, 0, 0, 0, 3}));
    pager.Add(TTypesetter::Space(14));
    pager.Add(type.Set(Centred({{Accent, "Happy reading!"}})));
    pager.Add(TTypesetter::Space(4));
    pager.Add(type.Set(TParagraph{{{BodyItalic, "\x97 the Leafkit team"}}, AlignRight, 0, 0, 0, 3}));
}

void SetContents(const TTypesetter& type, TPager& pager, const TImageDescription& ornament) {
    pager.BreakPage();
    // The mark joins the word "Contents", so the anchor's page is the one the heading lands on.
    pager.Add(type.Set(Centred({{AnchorStyle, "", ContentsAnchor}, {Heading, "Contents"}})));
    pager.Add(TTypesetter::Space(24));
    pager.Add(type.Set(Centred({{ChapterLabel, "CHAPTER I."}})));
    pager.Add(type.Set(Centred({{LinkChapter, "Down the Rabbit-Hole"}})));
    // The chapter is not set yet, so its page is unknown here. The item carries just the anchor's
    // index and reserves the width of "0000"; the page number enters the anchor table when
    // SetChapter places the mark.
    pager.Add(type.Set(Centred({{Note, "begins on page "}, {AnchorRefStyle, "", ChapterAnchor}})));
    pager.Add(TTypesetter::Space(28));
    pager.Add(TTypesetter::ImageLine(ornament, OrnamentImage, GlyphStyle, 0, 28));
    // Body and BodyItalic change places here: the quotation is italic, and an underscore would
    // switch to upright.
    TParagraph quote{MarkedSpans("'And what is the use of a book,' thought Alice,", BodyItalic, Body, Accent),
                     AlignCentre, 0, 24, 24, 3};
    pager.Add(type.Set(quote));
    pager.Add(type.Set(Centred(MarkedSpans("'without pictures or conversations?'", BodyItalic, Body, Accent))));
    pager.Add(TTypesetter::Space(10));
    pager.Add(type.Set(TParagraph{{{Note, "\x97 from Chapter I"}}, AlignRight, 0, 0, 24, 3}));
}

std::vector<TLineDescription> RunningHeadLines(const TTypesetter& type, const std::string& text) {
    std::vector<TLineDescription> lines = type.Set(Centred({{RunningHead, text}}, 0));
    lines.push_back(TTypesetter::Space(14));
    return lines;
}

void SetChapter(const TTypesetter& type, TPager& pager, const TImageDescription& ornament) {
    pager.BreakPage();
    // BreakPage adds no head, so the chapter's first page opens bare and the pages it runs on to
    // carry one: the book's title on the left, the chapter's on the right.
    pager.SetRunningHeads(RunningHeadLines(type, "ALICE\x92S ADVENTURES IN WONDERLAND"),
                          RunningHeadLines(type, "DOWN THE RABBIT-HOLE"));
    pager.Add(TTypesetter::Space(24));
    pager.Add(type.Set(Centred({{AnchorStyle, "", ChapterAnchor}, {ChapterLabel, "CHAPTER I."}})));
    pager.Add(type.Set(Centred({{Subtitle, "Down the Rabbit-Hole"}}, 6)));
    pager.Add(TTypesetter::ImageLine(ornament, OrnamentImage, GlyphStyle, 10, 18));
    bool first = true;
    for (std::string_view paragraph : DemoChapterParagraphs()) {
        pager.Add(type.Set(Prose(paragraph, first ? 0 : 18)));
        first = false;
    }
    pager.Add(TTypesetter::ImageLine(ornament, OrnamentImage, GlyphStyle, 22, 12));
    pager.Add(type.Set(Centred({{Note, "Here the demonstration ends. "}, {LinkContents, "Back to the contents"}})));
}

// Completes the last spread: a book of an even number of pages would end on a
// left page beside an empty one.
void SetClosingPage(const TTypesetter& type, TPager& pager, const TImageDescription& ornament) {
    // The cover stands alone, so complete spreads make an odd count: 7 pages are the cover and
    // three pairs. With 6, the last page has index 5, a left one, and the page added here becomes
    // index 6 beside it.
    if (pager.PageCount() % 2 == 1) return;
    pager.BreakPage();
    pager.Add(TTypesetter::ImageLine(ornament, OrnamentImage, GlyphStyle, 120, 20));
    pager.Add(type.Set(Centred({{Heading, "About this edition"}})));
    pager.Add(TTypesetter::Space(8));
    pager.Add(type.Set(Prose("Every line of this book was broken by measuring its characters in the reader\x92s own "
                             "fonts, so that justified lines fill their column exactly. The paper, the picture, the "
                             "ornaments and the digits of the page numbers were drawn by the program itself.",
                             0)));
    pager.Add(TTypesetter::Space(16));
    pager.Add(type.Set(Centred({{Note, "Made with leafkit-tool demo-book"}})));
}

}  // namespace

// The steps depend on their order. The typesetter needs the styles, the pager needs the anchors in
// the order of TAnchorIndex, and the images must follow TImageIndex, with the ten digits at 3 to
// 12.
TBookDescription DemoBook() {
    TBookDescription book;
    book.Header = DemoHeader();
    book.Styles = DemoStyles();
    book.Anchors = {{"chapter1", 0}, {"contents", 0}};
    TTypesetter type(book.Styles);
    book.Images = {PaperTile(), Picture(), Ornament()};
    TStyleFont digitFont;
    digitFont.SetName("Times New Roman");
    digitFont.Flags = TStyleFont::Italic;
    digitFont.Size = 11;
    plat::TFontId digits = plat::CreateFont(FontSpecOf(digitFont));
    for (char d = '0'; d <= '9'; ++d) book.Images.push_back(DigitImage(digits, d));
    plat::DeleteFont(digits);

    TPager pager(book.Anchors);
    // Taken after the last push_back, since growing the vector could move its elements and leave
    // the reference dangling.
    const TImageDescription& ornament = book.Images[OrnamentImage];
    SetCover(type, pager, book.Images[PictureImage], ornament);
    SetAbout(type, pager);
    SetContents(type, pager, ornament);
    SetChapter(type, pager, ornament);
    SetClosingPage(type, pager, ornament);
    book.Pages = std::move(pager.Pages);
    return book;
}

// The platform layer must be started beforehand, as RunDemoBook does, because fonts are created
// and text is measured on the way.
std::vector<uint8_t> WriteDemoBook() { return WriteBook(DemoBook()); }
