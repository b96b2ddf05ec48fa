// fuzz_seeds DIR: writes the seed corpora of the fuzz targets from books the
// writer makes, DIR/reader (whole books) and DIR/decoders (one section's
// content after its selector byte, as ExerciseDecoder takes it), and from
// settings stores as the reader writes them, DIR/settings.
// fuzz_seeds --budget-mb: prints the most memory a book may make the reader
// hold, in MiB, from which the targets' RSS limit is set.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/BookLimits.h"
#include "platform/settingstree.h"
#include "tools/bookexercise.h"
#include "tools/bookwriter.h"

namespace {

namespace fs = std::filesystem;

void Save(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

TLineDescription Line(const std::string& text, uint16_t style, uint8_t alignment) {
    return {0, 16, 12, 4, 3, 2, alignment, TextItems(text, style)};
}

// One page wide, no background, every alignment, characters with a meaning of
// their own, a page reference without anchors' names.
TBookDescription PlainBook() {
    TBookDescription book;
    book.Header.Title = "Plain";
    book.Header.Width = 200;
    book.Header.Height = 150;
    book.Header.LeftMargin = 10;
    book.Header.RightMargin = 10;
    book.Header.TopMargin = 10;
    book.Header.BottomMargin = 20;
    book.Header.BackgroundImage = -1;
    book.Styles = {{"Arial", 0, 10, 0, 1, ""}, {"Arial", 4, 10, 0xFF, 1, "#here"}};
    book.Anchors = {{"here", 1}};
    TLineDescription special = Line("a b", 5, 3);
    special.Items.push_back({31, 5});
    special.Items.push_back({150, 5});
    special.Items.push_back({0, 4});
    for (int p = 0; p < 3; ++p)
        book.Pages.push_back({{Line("left", 5, 0), Line("right ", 6, 1), Line("centre ", 5, 2), special}});
    return book;
}

// Many styles, some equal by the merge rule (same name sum, kinds without fonts).
TBookDescription ManyStylesBook() {
    TBookDescription book = PlainBook();
    book.Header.Title = "Styles";
    book.Styles.clear();
    for (int s = 0; s < 40; ++s)
        book.Styles.push_back({s % 2 ? "ab" : "ba", uint8_t(s % 16), 6 + s % 5, s * 77, uint8_t(s % 3 == 0 ? 1 : 2 * (s % 3)),
                               s % 4 == 0 ? "" : "#x"});
    book.Pages = {{{Line("styles", 5, 0), Line("more", 20, 3), Line("last", 44, 2)}}};
    return book;
}

// A spread with the extra block before the pages.
TBookDescription SpreadBook() {
    TBookDescription book = PlainBook();
    book.Header.Title = "Spread";
    book.Header.Width = 400;
    book.Header.RightMargin = 210;
    book.Header.FirstPairedPage = 1;
    book.Header.FoldLine = 1;
    book.Header.FoldLineColour = 0x404040;
    book.ExtraBlock = TExtraBlockPlace::BeforePages;
    return book;
}

// Everything a page can show, kept small so that the fuzzer runs it fast: a
// spread over a tiled background with a fold line, page-number digits, a
// picture, glyph images, linked text and pictures, anchors and references.
TBookDescription RichBook() {
    TBookDescription book = SpreadBook();
    book.Header.Title = "Rich";
    book.Header.Height = 160;
    book.Header.BackgroundImage = 10;
    book.Header.DigitImageBase = 0;
    book.Header.GlyphTransparency = 40;
    book.Header.GlyphKeyColour = {0xFF, 0xFF, 0xFF};
    book.ExtraBlock = TExtraBlockPlace::AfterPages;
    for (uint32_t digit = 0; digit < 10; ++digit) {
        TImageDescription image{3, 5, 5, 0, std::vector<uint32_t>(15, 0xFFFFFF)};
        for (uint32_t i = 0; i < 15; i += 1 + digit % 3) image.Pixels[i] = digit * 0x111111;
        book.Images.push_back(image);
    }
    book.Images.push_back({8, 8, 0, 0, std::vector<uint32_t>(64, 0xF0E8D8)});                  // 10: paper
    book.Images.push_back({30, 20, 18, 2, std::vector<uint32_t>(600, 0x3366CC)});              // 11: picture
    book.Images.push_back({6, 9, 8, 1, {0xFFFFFF, 0, 0, 0, 0, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0, 0, 0xFFFFFF,
                                        0, 0xFFFFFF, 0xFFFFFF, 0, 0, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0, 0, 0xFFFFFF,
                                        0, 0xFFFFFF, 0xFFFFFF, 0, 0, 0xFFFFFF, 0, 0, 0, 0, 0, 0xFFFFFF,
                                        0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                        0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                        0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}});                  // 12: glyph
    book.Anchors = {{"cover", 0}, {"story", 2}, {"end", 4}};
    book.Styles = {{"Arial", 0, 10, 0, 1, ""},                      // 5 text
                   {"Arial", 4, 10, 0xCC0000, 1, "#end"},           // 6 internal link
                   {"Times", 2, 12, 0x00AA00, 1, "http://example.org/"},  // 7 external link
                   {"", 0, 0, 0, 2, "#story"},                      // 8 linked picture
                   {"", 0, 0, 0, 4, "#cover"}};                     // 9 linked glyph
    TLineDescription pictures{0, 24, 20, 4, 0, 0, 0, {{11, 1}, {12, 2}, {12, 9}, {11, 8}, {0, 4}, {1, 4}}};
    TLineDescription anchors{0, 14, 11, 3, 0, 0, 3, {{0, 3}, {2, 4}}};
    anchors.Items.insert(anchors.Items.end(), {{'s', 5}, {' ', 5}, {'e', 5}, {'e', 5}});
    book.Pages.clear();
    for (int p = 0; p < 5; ++p)
        book.Pages.push_back({{Line("Page " + std::to_string(p), 5, 2), Line("to the end ", 6, 3),
                               Line("outside", 7, 1), pictures, anchors}});
    return book;
}

void WriteReaderSeeds(const fs::path& dir) {
    fs::create_directories(dir);
    Save(dir / "rich.book", WriteBook(RichBook()));
    Save(dir / "plain.book", WriteBook(PlainBook()));
    Save(dir / "styles.book", WriteBook(ManyStylesBook()));
    Save(dir / "spread.book", WriteBook(SpreadBook()));
    Save(dir / "decoders.book", DecoderBook(TDecodedSection::PageRecord, EncodePageContent({})));
}

std::vector<uint8_t> Selected(TDecodedSection section, const std::vector<uint8_t>& content) {
    std::vector<uint8_t> input{static_cast<uint8_t>(section)};
    input.insert(input.end(), content.begin(), content.end());
    return input;
}

void WriteDecoderSeeds(const fs::path& dir) {
    fs::create_directories(dir);
    const TBookDescription plain = PlainBook();
    const TBookDescription styles = ManyStylesBook();
    for (size_t p = 0; p < plain.Pages.size(); ++p)
        Save(dir / ("page" + std::to_string(p)), Selected(TDecodedSection::PageRecord, EncodePageContent(plain.Pages[p])));
    Save(dir / "page-empty", Selected(TDecodedSection::PageRecord, EncodePageContent({})));
    // Flags (bit 7: the pixels as given), width, ascent, then the pixels.
    Save(dir / "image-2x2", Selected(TDecodedSection::ImageStream,
                                     {0x01, 2, 0, 1, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 9, 9, 9, 0}));
    Save(dir / "image-empty", Selected(TDecodedSection::ImageStream, {0, 0, 0, 0, 3}));
    Save(dir / "styles-plain", Selected(TDecodedSection::StylesBlock, EncodeStylesContent(plain.Styles)));
    Save(dir / "styles-many", Selected(TDecodedSection::StylesBlock, EncodeStylesContent(styles.Styles)));
    Save(dir / "anchors", Selected(TDecodedSection::AnchorsBlock,
                                   EncodeAnchorsContent({{"start", 0}, {"middle", 1}, {"end", 3}, {"", -1}})));
}

void SaveStore(const fs::path& path, const plat::settings::TTree& tree) {
    const std::string text = plat::settings::Format(tree);
    Save(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The reader's own store after a few books, and one with nested sections,
// names differing in case only where they were first written, and every byte
// in a name and a value.
void WriteSettingsSeeds(const fs::path& dir) {
    fs::create_directories(dir);
    plat::settings::TTree reader;
    reader.Write("Software\\Leafkit\\Setup", "FirstLaunch", "True");
    reader.Write("Software\\Leafkit\\Books\\Desk\\1", "LastViewedPage", "12");
    reader.Write("Software\\Leafkit\\Books\\Alice's Adventures\\2", "LastViewedPage", "0");
    SaveStore(dir / "reader", reader);

    std::string everyByte;
    for (int c = 0; c < 256; ++c) everyByte += char(c);
    plat::settings::TTree unusual;
    unusual.Write("", "", "root default");
    unusual.Write("A\\b\\C", "Name", "value=with=equals");
    unusual.Write("a\\B", "\xC9t\xE9", "caf\xE9 [x] #y");
    unusual.Write("Bytes", everyByte, everyByte);
    SaveStore(dir / "unusual", unusual);
    SaveStore(dir / "empty", plat::settings::TTree{});
}

}  // namespace

int main(int argc, char** argv) {
    const std::string arg = argc == 2 ? argv[1] : "";
    if (arg.empty()) {
        std::fputs("usage: fuzz_seeds DIR | --budget-mb\n", stderr);
        return 2;
    }
    if (arg == "--budget-mb") {
        std::printf("%lld\n", static_cast<long long>(kBookMemoryBudget / kMiB));
        return 0;
    }
    WriteReaderSeeds(fs::path(arg) / "reader");
    WriteDecoderSeeds(fs::path(arg) / "decoders");
    WriteSettingsSeeds(fs::path(arg) / "settings");
    return 0;
}
