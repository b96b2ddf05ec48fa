/*
 * Reads the front matter into TBookSettings and returns the Markdown after it with its line
 * numbers unchanged. SplitFrontMatter cuts the source into lines, makes a TEntry of each key line
 * and finds in Setters the function that converts the value and stores it. The page geometry is
 * checked once all keys are applied, because it depends on several of them together. The first
 * thing wrong ends the reading with a TSourceError.
 */
#include "tools/publisher/settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <functional>
#include <map>
#include <set>

#include "book/bookstyle.h"
#include "tools/publisher/booktext.h"
#include "tools/publisher/sourceerror.h"

namespace {

constexpr std::string_view kFence = "---";
constexpr size_t kLongestHeaderText = 255;
constexpr int32_t kLargestPage = 4000;
constexpr int32_t kSmallestColumn = 40;
constexpr int32_t kSmallestFont = 4, kLargestFont = 96;
// The reader's controls need a window taller than the close picture (54), the
// bottom band and the page slider's 21 pixels together.
constexpr int32_t kControlsHeight = 54 + 21;

// The result is a view into the caller's text and must not outlive it. The casts matter because
// isspace is undefined for negative char values, which UTF-8 bytes can be.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// One "key: value" line, with what the value means once it is understood.
struct TEntry {
    std::string Key;
    std::string Value;
    int32_t Line = 0;

    // Being noreturn lets Switch end with a call to it and no return value.
    [[noreturn]] void Fail(const std::string& expected) const {
        throw TSourceError(Line, "front matter: " + Key + ": \"" + Value + "\" is not " + expected);
    }

    // Takes "12", "12px" and "12 PX" alike: the suffix goes first, then the space it leaves. A
    // bare "px" is too short to lose its suffix and fails as a number.
    int32_t Integer(int32_t least, int32_t most) const {
        std::string_view digits = Value;
        if (digits.size() > 2 && Lower(digits.substr(digits.size() - 2)) == "px") digits.remove_suffix(2);
        digits = Trim(digits);
        int32_t number = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // Overflow shows up in error, and text left after the digits, as in "12pt", in end; both
        // are refused just like a number out of range.
        if (error != std::errc() || end != digits.data() + digits.size() || number < least || number > most)
            Fail("a whole number from " + std::to_string(least) + " to " + std::to_string(most));
        return number;
    }

    bool Switch() const {
        const std::string v = Lower(Value);
        if (v == "yes" || v == "true" || v == "on") return true;
        if (v == "no" || v == "false" || v == "off") return false;
        Fail("yes or no");
    }

    // "#rrggbb" or "#rgb" as red, green, blue.
    std::array<int32_t, 3> Rgb() const {
        // A value without the # becomes empty here and so fails the length test below.
        std::string hex = Value.starts_with('#') ? Value.substr(1) : "";
        // Each digit of the short form is doubled, so #1af becomes 11aaff.
        if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
        uint32_t rgb = 0;
        auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), rgb, 16);
        if (hex.size() != 6 || error != std::errc() || end != hex.data() + hex.size())
            Fail("a colour written #rrggbb");
        return {int32_t(rgb >> 16), int32_t((rgb >> 8) & 0xFF), int32_t(rgb & 0xFF)};
    }
    // Swaps the byte order of the written form: #102030 becomes 0x302010, while Pixel gives
    // 0x102030. A setter must use the one its field expects.
    int32_t TextColour() const {  // red in the low byte, as styles keep it
        auto [r, g, b] = Rgb();
        return r | g << 8 | b << 16;
    }
    uint32_t Pixel() const {  // red in the high byte, as images keep it
        auto [r, g, b] = Rgb();
        return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    }

    // The limit applies to the text BookText returns, not to the value as it was written.
    std::string HeaderText() const {
        std::string text = BookText(Value, Line);
        if (text.size() > kLongestHeaderText) Fail("at most 255 characters long");
        return text;
    }

    std::string FontFace() const {
        std::string face = BookText(Value, Line);
        if (face.empty() || face.size() > size_t(MaxFaceName)) Fail("a font name of 1 to 31 characters");
        return face;
    }

    int32_t FontSize() const { return Integer(kSmallestFont, kLargestFont); }
};

// A value as YAML writes it: quotes around it are dropped, and so is a comment
// after it ("value  # why").
std::string PlainValue(std::string_view raw) {
    raw = Trim(raw);
    // The size test keeps a single quote character from counting as both the opening and the
    // closing one. A value quoted as a whole returns here, so a # inside it is kept.
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front())
        return std::string(raw.substr(1, raw.size() - 2));
    // Only a # after a space starts a comment, so "C# notes" stays whole.
    const size_t comment = raw.find(" #");
    if (comment != std::string_view::npos && !raw.starts_with('#')) raw = Trim(raw.substr(0, comment));
    return std::string(raw);
}

// American spellings are understood too.
std::string CanonicalKey(std::string key) {
    // The loop ends because "colour" does not contain "color". Both spellings become one key, so
    // giving link-color and link-colour in the same front matter counts as a duplicate.
    for (size_t at; (at = key.find("color")) != std::string::npos;) key.replace(at, 5, "colour");
    return key;
}

using TSetter = std::function<void(TBookSettings&, const TEntry&)>;

// Built on the first call and shared afterwards. Keys are looked up after Lower and CanonicalKey,
// so a new one must be written here in lower case and with "colour", or it would never be found.
// Each setter checks its own value's range; rules that join several settings belong in
// CheckGeometry.
const std::map<std::string, TSetter>& Setters() {
    static const std::map<std::string, TSetter> setters = {
        {"title", [](TBookSettings& s, const TEntry& e) { s.Title = e.HeaderText(); }},
        {"author", [](TBookSettings& s, const TEntry& e) { s.Author = e.HeaderText(); }},
        {"publisher", [](TBookSettings& s, const TEntry& e) { s.Publisher = e.HeaderText(); }},
        {"edition", [](TBookSettings& s, const TEntry& e) { s.Edition = e.HeaderText(); }},
        {"page-width", [](TBookSettings& s, const TEntry& e) { s.PageWidth = e.Integer(1, kLargestPage); }},
        {"page-height", [](TBookSettings& s, const TEntry& e) { s.PageHeight = e.Integer(1, kLargestPage); }},
        {"margin-top", [](TBookSettings& s, const TEntry& e) { s.MarginTop = e.Integer(0, kLargestPage); }},
        {"margin-bottom", [](TBookSettings& s, const TEntry& e) { s.MarginBottom = e.Integer(0, kLargestPage); }},
        {"margin-left", [](TBookSettings& s, const TEntry& e) { s.MarginLeft = e.Integer(0, kLargestPage); }},
        {"margin-right", [](TBookSettings& s, const TEntry& e) { s.MarginRight = e.Integer(0, kLargestPage); }},
        {"layout",
         [](TBookSettings& s, const TEntry& e) {
             const std::string v = Lower(e.Value);
             if (v != "spread" && v != "single") e.Fail("spread or single");
             s.Spread = v == "spread";
         }},
        {"print", [](TBookSettings& s, const TEntry& e) { s.Print = e.Switch(); }},
        {"about", [](TBookSettings& s, const TEntry& e) { s.About = e.Switch(); }},
        {"fold-line", [](TBookSettings& s, const TEntry& e) { s.FoldLine = e.Switch(); }},
        {"fold-line-colour", [](TBookSettings& s, const TEntry& e) { s.FoldLineColour = e.Pixel(); }},
        {"background",
         [](TBookSettings& s, const TEntry& e) {
             // An empty path means a white background, so an empty value is refused here. The name
             // is stored as written; SplitFrontMatter puts the folder before it later.
             if (e.Value.empty()) e.Fail("the name of a PNG file");
             s.Background = e.Value;
         }},
        {"glyph-key-colour", [](TBookSettings& s, const TEntry& e) { s.GlyphKeyColour = e.Pixel(); }},
        {"glyph-transparency",
         [](TBookSettings& s, const TEntry& e) { s.GlyphTransparency = uint8_t(e.Integer(0, 255)); }},
        {"font", [](TBookSettings& s, const TEntry& e) { s.Body.Face = e.FontFace(); }},
        {"font-size", [](TBookSettings& s, const TEntry& e) { s.Body.Size = e.FontSize(); }},
        {"text-colour", [](TBookSettings& s, const TEntry& e) { s.Body.Colour = e.TextColour(); }},
        {"heading-font", [](TBookSettings& s, const TEntry& e) { s.Heading.Face = e.FontFace(); }},
        {"heading-colour", [](TBookSettings& s, const TEntry& e) { s.Heading.Colour = e.TextColour(); }},
        {"heading-align",
         [](TBookSettings& s, const TEntry& e) {
             const std::string v = Lower(e.Value);
             if (v != "centre" && v != "center" && v != "left") e.Fail("centre or left");
             s.HeadingsCentred = v != "left";
         }},
        {"code-font", [](TBookSettings& s, const TEntry& e) { s.CodeFace = e.FontFace(); }},
        {"link-colour", [](TBookSettings& s, const TEntry& e) { s.LinkColour = e.TextColour(); }},
        {"strong-colour", [](TBookSettings& s, const TEntry& e) { s.StrongColour = e.TextColour(); }},
        {"page-number-font", [](TBookSettings& s, const TEntry& e) { s.PageNumber.Face = e.FontFace(); }},
        {"page-number-size", [](TBookSettings& s, const TEntry& e) { s.PageNumber.Size = e.FontSize(); }},
        {"page-number-colour", [](TBookSettings& s, const TEntry& e) { s.PageNumber.Colour = e.TextColour(); }},
        {"paragraph-indent", [](TBookSettings& s, const TEntry& e) { s.ParagraphIndent = e.Integer(0, 200); }},
        {"paragraph-space", [](TBookSettings& s, const TEntry& e) { s.ParagraphSpace = e.Integer(0, 200); }},
        {"line-spacing", [](TBookSettings& s, const TEntry& e) { s.LineSpacing = e.Integer(0, 100); }},
        {"hyphenate", [](TBookSettings& s, const TEntry& e) { s.Hyphenate = e.Switch(); }},
        {"running-heads", [](TBookSettings& s, const TEntry& e) { s.RunningHeads = e.Switch(); }},
    };
    return setters;
}

// The page must leave room for text, and the reader must take a spread for a
// spread and a single page for a single page: it shows two pages exactly when
// twice the column is narrower than the whole width.
void CheckGeometry(const TBookSettings& s, int32_t fenceLine) {
    auto fail = [&](const std::string& why) { throw TSourceError(fenceLine, "front matter: " + why); };
    // Each margin alone may be as large as 4000, so the column can even be negative here. The
    // defaults give 480 - 48 - 48 = 384.
    if (s.Column() < kSmallestColumn)
        fail("the margins leave a column of " + std::to_string(s.Column()) + " pixels; it needs at least " +
             std::to_string(kSmallestColumn));
    if (s.PageHeight - s.MarginTop - s.MarginBottom < kSmallestColumn)
        fail("the top and bottom margins leave no room for lines on the page");
    if (s.PageHeight <= s.MarginBottom + kControlsHeight)
        fail("page-height must be more than margin-bottom + " + std::to_string(kControlsHeight) +
             " for the reader's controls");
    // For a spread the whole width is two pages, so twice the column is narrower than it exactly
    // when the side margins are not both 0.
    if (s.Spread && s.MarginLeft + s.MarginRight == 0)
        fail("a spread needs a left or right margin (the reader tells a spread by its margins)");
    // On a page 480 wide, margins of 48 leave 384, and 768 is not below 480, so it passes; margins
    // of 130 leave 220, and 440 fails.
    if (!s.Spread && 2 * s.Column() < s.PageWidth)
        fail("a single-page book needs a column at least half the page wide, or the reader takes it for a spread");
}

}  // namespace

TSplitSource SplitFrontMatter(std::string_view source, const std::filesystem::path& sourceFolder,
                              const std::string& defaultTitle) {
    TSplitSource split;
    split.Settings.Title = defaultTitle.substr(0, kLongestHeaderText);
    std::vector<std::string_view> lines;
    // The loop also runs with start at the very end, so a source ending in a newline yields a last
    // empty line, and an empty source yields one line. The rebuilding of the body below relies on
    // that to keep the final newline.
    for (size_t start = 0; start <= source.size();) {
        size_t end = source.find('\n', start);
        if (end == std::string_view::npos) end = source.size();
        std::string_view line = source.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    // Without an opening fence the text is passed on unchanged and the default settings stand.
    if (lines.empty() || Trim(lines[0]) != kFence) {
        split.Body = std::string(source);
        return split;
    }
    size_t close = 1;
    while (close < lines.size() && Trim(lines[close]) != kFence) ++close;
    if (close == lines.size()) throw TSourceError(1, "front matter: the closing --- line is missing");

    const auto& setters = Setters();
    std::set<std::string> seen;
    for (size_t i = 1; i < close; ++i) {
        const auto lineNumber = static_cast<int32_t>(i + 1);
        std::string_view line = Trim(lines[i]);
        if (line.empty() || line.starts_with('#')) continue;
        // Only the first colon separates, so "title: Part 1: Home" keeps its second one in the
        // value.
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            throw TSourceError(lineNumber, "front matter: \"" + std::string(line) + "\" is not a key: value line");
        TEntry entry{CanonicalKey(Lower(Trim(line.substr(0, colon)))), PlainValue(line.substr(colon + 1)),
                     lineNumber};
        auto setter = setters.find(entry.Key);
        if (setter == setters.end()) throw TSourceError(lineNumber, "front matter: unknown key \"" + entry.Key + "\"");
        // Tested before the setter runs, so a second value never replaces the first.
        if (!seen.insert(entry.Key).second)
            throw TSourceError(lineNumber, "front matter: " + entry.Key + " is given twice");
        setter->second(split.Settings, entry);
    }
    // Keys may come in any order, so this has to wait for the last one. No single key is to blame
    // for a bad combination, so the opening fence's line is reported.
    CheckGeometry(split.Settings, 1);
    // The slash operator lets an absolute path replace the folder.
    if (!split.Settings.Background.empty()) split.Settings.Background = sourceFolder / split.Settings.Background;

    // The Markdown keeps the source's line numbers: the front matter becomes blank lines.
    split.Body.assign(close + 1, '\n');
    for (size_t i = close + 1; i < lines.size(); ++i) {
        split.Body += lines[i];
        if (i + 1 < lines.size()) split.Body += '\n';
    }
    return split;
}
