// leafkit-tool render and links, run as the program users run, on books made
// with the book writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "book/bookstyle.h"
#include "book/paraclasses.h"
#include "graphics/embed.h"
#include "platform/platform.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "tools/bookwriter.h"
#include "tools/pngfile.h"

namespace fs = std::filesystem;

namespace {

using test_support::TRun;

// Runs the tool's render, links and interface-images commands, mostly on books built in memory,
// and checks exit status, printed text and PNG pixels. A test describes a book with LinkBook or
// SpreadBook, turns it into bytes with WriteBook, stores them with Save and hands the path to
// Tool. Expected positions come from fonts and images that the test loads itself, which is why the
// fixture starts the headless platform first. WithoutSpaces drops blanks and newlines from the
// JSON, so that comparisons do not depend on its layout.
std::string WithoutSpaces(std::string text) {
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
    return text;
}

class RenderToolTest : public ::testing::Test {
protected:
    // Needed by the test process itself, where FontOf and LinkBook create and measure fonts; the
    // tool runs as a process of its own.
    void SetUp() override { plat::Start(plat::TBackendKind::Headless); }

    // Runs leafkit-tool with the arguments through the shell, keeping what it
    // printed; `environment` comes before the command ("NAME='value' ...").
    TRun Tool(const std::string& arguments, const std::string& environment = "") {
        return test_support::RunShell(environment + " " + test_support::Quoted(test_support::BuiltProgram("leafkit-tool")) +
                                      " " + arguments);
    }

    // Returns the path without quotes; the tests add them when they put it into a command line.
    std::string Save(const std::vector<uint8_t>& bytes, const std::string& name) {
        WriteFileBytes(Temp / name, bytes);
        return Temp / name;
    }

    TTempDir Temp;
    // Refers into Temp and so must be declared after it, as members are initialised in the order
    // of their declaration.
    const fs::path& Dir = Temp.Path;
};

// The first number after the built-in styles, where the book's own list begins: entry 0 of Styles
// is the style 5 that the links test expects.
constexpr uint16_t kLinkStyle = BuiltInStyles;

// Shared by LinkBook and the links test, so that the expected widths are measured in the same font
// that the book uses.
TStyleDescription LinkedStyle() { return {"Arial", 0, 10, 0x0000FF, KindChar, "https://example.org/"}; }

// The caller owns the font and has to release it with plat::DeleteFont.
plat::TFontId FontOf(const TStyleDescription& style) {
    TStyleFont font;
    font.SetName(style.FontName);
    font.Flags = style.Flags;
    font.Size = style.Size;
    return plat::CreateFont(FontSpecOf(font));
}

// One page, 300 x 200, white, with the linked word "Hi" at the top-left of the
// column; a second page without links.
TBookDescription LinkBook() {
    TBookDescription book;
    TBookHeader& h = book.Header;
    h.Title = "Links";
    h.Width = 300;
    h.Height = 200;
    h.LeftMargin = h.TopMargin = h.RightMargin = h.BottomMargin = 10;
    h.BackgroundImage = -1;
    book.Styles = {LinkedStyle()};
    plat::TFontId font = FontOf(LinkedStyle());
    plat::TFontMetrics m = plat::FontMetrics(font);
    plat::DeleteFont(font);
    TLineDescription line;
    line.Alignment = 0;
    line.Ascent = m.Ascent;
    line.Descent = m.Descent;
    line.Height = m.Height;
    line.Items = TextItems("Hi", kLinkStyle);
    // The braces nest as pages, the lines of a page, and the line: page 0 holds one line and page
    // 1 none.
    book.Pages = {{{line}}, {}};
    return book;
}

// A spread of 400 x 100: a cover, then pairs.
TBookDescription SpreadBook() {
    TBookDescription book;
    TBookHeader& h = book.Header;
    h.Title = "Spread";
    h.Width = 400;
    h.Height = 100;
    // With margins of 20 and 220 on a width of 400 the column runs from x = 20 to x = 180, inside
    // the left half of the spread.
    h.LeftMargin = 20;
    h.RightMargin = 220;
    h.TopMargin = h.BottomMargin = 10;
    h.BackgroundImage = -1;
    // Pages are numbered from 0, so only page 0 stands alone.
    h.FirstPairedPage = 1;
    book.Pages.resize(3);
    return book;
}

TEST_F(RenderToolTest, RenderWritesTheFramedPageAtTheSurfaceSize) {
    std::string book = Save(WriteBook(LinkBook()), "links.bin");
    TRun run = Tool("render '" + book + "' --page 1 --out '" + (Dir / "page.png").string() + "'");
    ASSERT_EQ(run.Status, 0) << run.Err;
    TPngImage png = ReadPng((Dir / "page.png").string());
    ASSERT_EQ(png.Width, 300);
    ASSERT_EQ(png.Height, 200);
    // Page 1 has no lines, so the black pixels on the edges can only be the frame and the white
    // one in the middle is the bare page.
    EXPECT_EQ(png.At(0, 0), 0x000000u);
    EXPECT_EQ(png.At(299, 199), 0x000000u);
    EXPECT_EQ(png.At(150, 0), 0x000000u);
    EXPECT_EQ(png.At(150, 100), 0xFFFFFFu);
}

TEST_F(RenderToolTest, RenderTurnsASpreadBookLikeTheReader) {
    std::string book = Save(WriteBook(SpreadBook()), "spread.bin");
    // The unpaired cover is shown at half the book's width, 400 / 2 = 200, and the paired pages at
    // the full 400.
    const std::pair<int, int32_t> pages[] = {{0, 200}, {1, 400}, {2, 400}};  // page, image width
    for (auto [page, width] : pages) {
        std::string out = (Dir / ("p" + std::to_string(page) + ".png")).string();
        TRun run = Tool("render '" + book + "' --page " + std::to_string(page) + " --out '" + out + "'");
        ASSERT_EQ(run.Status, 0) << run.Err;
        TPngImage png = ReadPng(out);
        EXPECT_EQ(png.Width, width) << "page " << page;
        EXPECT_EQ(png.Height, 100);
        EXPECT_EQ(png.At(width - 1, 50), 0x000000u) << "the frame follows the width";
    }
}

// One channel blend of the controls over the page at transparency t.
uint32_t Blend(uint32_t page, uint32_t control, uint32_t t) {
    // t runs from 0, the control alone, to 256, the page alone. The two parts are cut to whole
    // numbers separately, and the result is compared for equality, so the order of the operations
    // matters: 255 over 255 at t = 50 gives 49 + 205 = 254, not 255.
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((page >> shift) & 0xFF) * t / 256 + ((control >> shift) & 0xFF) * (256 - t) / 256) << shift;
    return out;
}

TEST_F(RenderToolTest, RenderDisplayShowsTheHoveredGroupsControlsAtTheGivenOpacity) {
    // The expected pixels below are read from NextCornerImage and CloseImage, so the images must
    // be loaded in the test process too.
    LoadInterfaceImages();
    std::string book = Save(WriteBook(LinkBook()), "links.bin");
    // The lambda returns a picture, so it can use only EXPECT here: a failing ASSERT returns
    // without a value.
    auto render = [&](const std::string& options, const std::string& name) {
        std::string out = (Dir / name).string();
        TRun run = Tool("render '" + book + "' --page 1 --out '" + out + "' " + options);
        EXPECT_EQ(run.Status, 0) << options << ": " << run.Err;
        return ReadPng(out);
    };
    const TPngImage page = render("", "page.png");
    EXPECT_EQ(render("--display", "display.png").Pixels, page.Pixels) << "nothing hovered: the page itself";

    // The next-page corner's picture lies at the bottom right, one pixel in;
    // its highlight starts below the slider, which ends 20 pixels above the
    // bottom margin of 10.
    const TPngImage corner = render("--display --hover 2 --alpha 100", "corner.png");
    const int32_t cx = 300 - 1 - NextCornerImage.Width, cy = 200 - 1 - NextCornerImage.Height;
    // The slider ends at row 200 - 10 - 20 = 170, which makes 171 the first row of the highlight.
    const int32_t highlightTop = 200 - 10 - 20 + 1;
    for (int32_t y = 0; y < NextCornerImage.Height; ++y)
        for (int32_t x = 0; x < NextCornerImage.Width; ++x) {
            // Zero stands for a see-through pixel, where the page must show. Rows above the
            // highlight are treated the same way, as nothing is drawn there. At --alpha 100 the
            // picture's own colours arrive unblended and can be compared directly.
            const TPixel picture = cy + y >= highlightTop ? NextCornerImage.GetPixel(x, y) : 0;
            ASSERT_EQ(corner.At(cx + x, cy + y), picture ? picture : page.At(cx + x, cy + y)) << x << ", " << y;
        }
    EXPECT_EQ(corner.At(20, 190), page.At(20, 190)) << "the other corner stays hidden";

    // Close at its own opacity, 80 %: transparency 50.
    const TPngImage close = render("--display --hover 4", "close.png");
    // The picture begins at x = 300 - 54 = 246 and y = 0, so the page's pixel (280, 20) is the
    // picture's pixel (34, 20).
    EXPECT_EQ(close.At(280, 20), Blend(page.At(280, 20), CloseImage.GetPixel(280 - (300 - 54), 20), 50));
    EXPECT_EQ(close.At(150, 100), page.At(150, 100));

    const std::string png = " --out '" + (Dir / "x.png").string() + "'";
    // In order: --hover without --display, a group number out of range, an opacity above 100, a
    // repeated option, a value that is no number, and --alpha without --display.
    for (const char* options : {"--hover 2", "--display --hover 6", "--display --alpha 101", "--display --display",
                                       "--display --hover two", "--alpha 50"})
        EXPECT_EQ(Tool("render '" + book + "' --page 0" + png + " " + options).Status, 2) << options;
    // The display options belong to render; links refuses them as bad usage.
    EXPECT_EQ(Tool("links '" + book + "' --page 0 --display").Status, 2);
}

TEST_F(RenderToolTest, InterfaceImagesWritesTheSourceAndEveryPictureAtItsSizeAndEnlarged) {
    const std::string source = (Dir / "pixels.cpp").string(), pictures = (Dir / "pictures").string();
    TRun run = Tool("interface-images '" + source + "' --png '" + pictures + "'");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(ReadFileText(source).find("const TEmbeddedBlock BoxBlock = {"), std::string::npos);
    const TPngImage box = ReadPng(pictures + "/BoxImage.png");
    EXPECT_EQ(box.Width, 390);
    EXPECT_EQ(box.Height, 158);
    EXPECT_EQ(box.At(12, 12), 0xBABABAu);
    const TPngImage corner = ReadPng(pictures + "/PrevCornerImage-x8.png");
    // The x8 file is the enlarged copy: a picture 47 pixels wide becomes 376.
    EXPECT_EQ(corner.Width, 47 * 8);
    EXPECT_EQ(Tool("interface-images").Status, 2);
}

TEST_F(RenderToolTest, LinksListsEveryRegisteredItemRectangleInDrawingOrder) {
    std::string book = Save(WriteBook(LinkBook()), "links.bin");
    plat::TFontId font = FontOf(LinkedStyle());
    // Measured letter by letter, because each character is an item of its own and gets its own
    // rectangle.
    const int32_t h = plat::TextWidth(font, "H"), i = plat::TextWidth(font, "i");
    const int32_t height = plat::FontMetrics(font).Height;
    plat::DeleteFont(font);
    // Each rectangle is one cell wider and taller than its item: corners dx..dx+width.
    std::ostringstream expected;
    // The column starts at the margins, 10 and 10. The second rectangle begins at 10 + h, the same
    // x at which the first ends, so neighbours share that column. Codes 72 and 105 are the letters
    // H and i.
    expected << "[{\"x1\":10,\"y1\":10,\"x2\":" << 10 + h << ",\"y2\":" << 10 + height
             << ",\"style\":5,\"code\":72},{\"x1\":" << 10 + h << ",\"y1\":10,\"x2\":" << 10 + h + i
             << ",\"y2\":" << 10 + height << ",\"style\":5,\"code\":105}]";
    TRun run = Tool("links '" + book + "' --page 0");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(WithoutSpaces(run.Out), expected.str());
    run = Tool("links '" + book + "' --page 1");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(WithoutSpaces(run.Out), "[]");
}

TEST_F(RenderToolTest, RenderAndLinksLeaveTheUsersSettingsAlone) {
    std::string book = Save(WriteBook(LinkBook()), "links.bin");
    // Neither directory exists, so a command that stored settings below them would have to create
    // one and be noticed.
    const std::string environment =
        "HOME='" + (Dir / "home").string() + "' XDG_CONFIG_HOME='" + (Dir / "config").string() + "'";
    EXPECT_EQ(Tool("render '" + book + "' --page 1 --out '" + (Dir / "page.png").string() + "'", environment).Status, 0);
    EXPECT_EQ(Tool("links '" + book + "' --page 0", environment).Status, 0);
    EXPECT_FALSE(fs::exists(Dir / "home"));
    EXPECT_FALSE(fs::exists(Dir / "config"));
}

// The first text drawn on the page's fresh surface is a page reference, drawn
// in the surface's stock font; the tool must still end cleanly, its output whole.
TEST_F(RenderToolTest, APageOpeningOnAnAnchorReferenceRendersAndTheToolEndsCleanly) {
    TBookDescription book = LinkBook();
    book.Anchors = {{"second", 1}};
    // Inserted at the front so that the reference is drawn before the word "Hi".
    book.Pages[0].Lines[0].Items.insert(book.Pages[0].Lines[0].Items.begin(), TItemDescription{0, StyleAnchorReference});
    std::string file = Save(WriteBook(book), "anchor-first.bin");
    TRun render = Tool("render '" + file + "' --page 0 --out '" + (Dir / "page.png").string() + "'");
    EXPECT_EQ(render.Status, 0) << render.Err;
    EXPECT_EQ(render.Err, "");
    EXPECT_EQ(ReadPng((Dir / "page.png").string()).Width, 300);
    TRun links = Tool("links '" + file + "' --page 0");
    EXPECT_EQ(links.Status, 0) << links.Err;
    EXPECT_EQ(links.Err, "");
    const std::string json = WithoutSpaces(links.Out);
    // A search with rfind from position 0 can match only at the start. The rectangle's right and
    // bottom edges are left out, because they depend on the stock font, which the test does not
    // measure.
    EXPECT_EQ(json.rfind("[{\"x1\":10,\"y1\":10,", 0), 0u) << json;
    EXPECT_NE(json.find("\"style\":4,\"code\":0}"), std::string::npos) << json;
    EXPECT_EQ(json.back(), ']') << "the output ends whole";
}

TEST_F(RenderToolTest, BadBooksAndPagesEndWithOneLineAndStatusOne) {
    std::vector<uint8_t> bytes = WriteBook(LinkBook());
    std::string good = Save(bytes, "good.bin");
    // Cuts the book off after 1700 bytes. LinkBook must stay longer than that when written, or the
    // end iterator would lie outside the vector.
    std::string damaged = Save(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1700), "damaged.bin");
    // WriteBook accepts the unknown style, so the error has to come from the tool when it opens
    // page 1.
    TBookDescription refusing = LinkBook();
    refusing.Pages[1].Lines = {{0, 10, 10, 0, 0, 0, 0, {{'x', 99}}}};  // a style the book lacks
    std::string refused = Save(WriteBook(refusing), "refused.bin");
    std::string png = "--out '" + (Dir / "x.png").string() + "'";
    // The good book has pages 0 and 1, so page 2 is the first number past its end.
    const std::string cases[] = {
        "render '" + damaged + "' --page 0 " + png,
        "links '" + damaged + "' --page 0",
        "render '" + good + "' --page 2 " + png,
        "links '" + good + "' --page 2",
        "links '" + good + "' --page -1",
        "render '" + (Dir / "missing.bin").string() + "' --page 0 " + png,
        "render '" + refused + "' --page 1 " + png,
        "links '" + refused + "' --page 1",
    };
    for (const std::string& arguments : cases) {
        TRun run = Tool(arguments);
        EXPECT_EQ(run.Status, 1) << arguments;
        EXPECT_EQ(run.Out, "") << arguments;
        // Fatal, since the next check subtracts 1 from the length and would wrap around on empty
        // text.
        ASSERT_FALSE(run.Err.empty()) << arguments;
        // The first newline is also the last character, which means exactly one line, properly
        // ended.
        EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << arguments << ": " << run.Err;
    }
    EXPECT_FALSE(fs::exists(Dir / "missing.bin")) << "a missing book is not created";
    // The unknown style is on page 1 only, so page 0 of the same file must still work.
    EXPECT_EQ(Tool("links '" + refused + "' --page 0").Status, 0) << "the rest of the book stays readable";
    EXPECT_EQ(Tool("links '" + good + "' --page two").Status, 2) << "a page that is no number is bad usage";
    // Bad calls give status 2, unlike the failures of books and pages above, which give 1.
    EXPECT_EQ(Tool("render '" + good + "' --page 0").Status, 2) << "render needs --out";
    EXPECT_FALSE(fs::exists(Dir / "x.png")) << "no picture is written for a failure";
}

// The conventions of a command-line tool: help on request to stdout, the
// version, and bad calls answered with the usage on stderr and status 2.
TEST_F(RenderToolTest, FollowsTheCommandLineConventions) {
    struct TCase {
        std::string Arguments;
        int Status;
        bool UsageOnStdout, UsageOnStderr;
    };
    const TCase cases[] = {
        {"--help", 0, true, false}, {"-h", 0, true, false}, {"", 2, false, true}, {"no-such-command", 2, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Arguments);
        TRun run = Tool(c.Arguments);
        EXPECT_EQ(run.Status, c.Status);
        // Comparing with the flag checks both directions: the usage must be on the expected stream
        // and missing from the other. On stdout it has to come first, while on stderr other text
        // may stand before it.
        EXPECT_EQ(run.Out.rfind("usage: leafkit-tool COMMAND", 0) == 0, c.UsageOnStdout) << run.Out;
        EXPECT_EQ(run.Err.find("usage: leafkit-tool COMMAND") != std::string::npos, c.UsageOnStderr) << run.Err;
        if (c.UsageOnStdout) {
            EXPECT_EQ(run.Err, "");
        }
    }
    TRun version = Tool("--version");
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out.rfind("leafkit-tool ", 0), 0u) << version.Out;
    EXPECT_EQ(std::count(version.Out.begin(), version.Out.end(), '\n'), 1);

    // A folder exists and can be named like a file, so it gets a message of its own and status 1.
    TRun folder = Tool("render '" + Dir.string() + "' --page 0 --out '" + (Dir / "x.png").string() + "'");
    EXPECT_EQ(folder.Status, 1);
    EXPECT_EQ(folder.Err, "leafkit-tool: " + Dir.string() + ": is a folder, not a book file\n");
}

}  // namespace
