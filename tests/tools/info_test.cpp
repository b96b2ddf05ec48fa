/*
 * Checks the JSON description of a book, from the escaping of single strings up to the output of
 * the info command. TinyBook is the shared sample: it is written to bytes by WriteBook, read back
 * through a memory stream or a file, and the report is compared as exact text, so indentation and
 * key order count too. The tests on the Tool fixture start the built program through the shell and
 * look at exit status, stdout and stderr; they are skipped when the build folder is not set or the
 * tool is not there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/BookError.h"
#include "book/anchorz.h"
#include "support/temp_dir.h"
#include "tools/booksummary.h"
#include "tools/bookwriter.h"
#include "tools/cmd_info.h"
#include "tools/json.h"
#include "support/mem_stream.h"
#include "support/tool_run.h"

namespace {

TBookDescription TinyBook() {
    TBookDescription book;
    TBookHeader& h = book.Header;
    // The strings of this header bring in what JSON has to escape: quotes, a backslash, a tab, a
    // newline, a bare control byte, and one character outside ASCII.
    h.Title = "Say \"hi\"\\";
    h.Author = "Caf\xE9";  // Windows-1252
    h.Publisher = "Tab\there\nnew\x01";
    h.Edition = "";
    h.Width = 800;
    h.Height = 600;
    h.LeftMargin = 30;
    h.TopMargin = 40;
    h.RightMargin = 430;
    h.BottomMargin = 50;
    h.BackgroundImage = -1;
    h.DigitImageBase = 7;
    h.GlyphTransparency = 128;
    // Reported as one number with the first byte lowest: 1 + 2 * 256 + 3 * 65536 = 197121.
    h.GlyphKeyColour = {0x01, 0x02, 0x03};
    h.PrintEnabled = 1;
    h.FirstPairedPage = 1;
    h.FoldLine = 0;
    h.FoldLineColour = 0x808080;
    h.AboutDisabled = 1;
    book.Anchors = {{"intro", 0}, {"end", 2}};
    book.Pages.resize(3);
    return book;
}

// How the style table's entry of a style without font or link is reported.
std::string PlainStyleJson(int kind) {
    return "    {\n      \"kind\": " + std::to_string(kind) +
           ",\n      \"link\": \"\",\n      \"font\": {\n        \"name\": \"\",\n        \"flags\": 0,\n"
           "        \"size\": 0,\n        \"colour\": 0\n      }\n    }";
}

// The five entries reported even for a book that describes no styles; a book's own styles come
// after them.
std::string BuiltInStylesJson() {
    return PlainStyleJson(0) + ",\n" + PlainStyleJson(2) + ",\n" + PlainStyleJson(4) + ",\n" + PlainStyleJson(0) +
           ",\n" + PlainStyleJson(0);
}

}  // namespace

TEST(Json, StringsAreEscapedAndWindows1252BecomesUtf8) {
    EXPECT_EQ(JsonQuoted("a\"b\\c"), R"("a\"b\\c")");
    EXPECT_EQ(JsonQuoted("\n\r\t\b\f\x01\x1F"), R"("\n\r\t\b\f\u0001\u001f")");
    // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so a plain
    // byte-to-code-point conversion would fail here.
    EXPECT_EQ(JsonQuoted("\xE9\x80"), "\"\xC3\xA9\xE2\x82\xAC\"");  // é and the euro sign
    // The length is given because a plain C string would end at the zero byte and leave only "a".
    EXPECT_EQ(JsonQuoted(std::string_view("a\0b", 3)), R"("a\u0000b")");
}

TEST(Json, EmptyContainersStayOnOneLine) {
    TJsonWriter json;
    json.BeginObject();
    json.Key("list");
    json.BeginArray();
    json.EndArray();
    json.EndObject();
    EXPECT_EQ(json.Text(), "{\n  \"list\": []\n}\n");
}

TEST(Info, ReportsTheHeaderPagesAndAnchors) {
    TMemFile source = StreamOf(WriteBook(TinyBook()));
    // The raw string is interrupted for the author's name, as \xC3\xA9 would be taken literally
    // inside it.
    EXPECT_EQ(BookInfoJson(source), R"({
  "title": "Say \"hi\"\\",
  "author": "Caf)" "\xC3\xA9" R"(",
  "publisher": "Tab\there\nnew\u0001",
  "edition": "",
  "width": 800,
  "height": 600,
  "leftMargin": 30,
  "topMargin": 40,
  "rightMargin": 430,
  "bottomMargin": 50,
  "backgroundImage": -1,
  "digitImageBase": 7,
  "glyphTransparency": 128,
  "glyphKeyColour": 197121,
  "printEnabled": 1,
  "firstPairedPage": 1,
  "foldLine": 0,
  "foldLineColour": 8421504,
  "aboutDisabled": 1,
  "pages": 3,
  "anchors": [
    {
      "name": "intro",
      "page": 0
    },
    {
      "name": "end",
      "page": 2
    }
  ],
  "images": [],
  "styles": [
)" + BuiltInStylesJson() + R"(
  ]
}
)");
}

TEST(Info, ReportsImagesAndTheWholeStyleTable) {
    TBookDescription description = TinyBook();
    // Two by three pixels, hence six values.
    description.Images = {{2, 3, 1, 4, std::vector<uint32_t>(6, 0x123456)}};
    description.Styles = {{"Arial", 5, 12, 0x0000FF, 1, "#end"}};
    TMemFile source = StreamOf(WriteBook(description));
    const std::string json = BookInfoJson(source);
    // Searching from the images to the closing brace leaves out the header, which the test above
    // covers, yet still pins the order of the styles: built-in first, then Arial.
    EXPECT_NE(json.find(R"(
  "images": [
    {
      "width": 2,
      "height": 3,
      "ascent": 1,
      "overhang": 4
    }
  ],
  "styles": [
)" + BuiltInStylesJson() + R"(,
    {
      "kind": 1,
      "link": "#end",
      "font": {
        "name": "Arial",
        "flags": 5,
        "size": 12,
        "colour": 255
      }
    }
  ]
}
)"), std::string::npos) << json;
}

// A summary reads the anchors into itself: the open book's list is not the
// summarised book's.
TEST(Info, SummarisingABookLeavesTheOpenBooksAnchorsAlone) {
    // One entry against the sample's two, so a summary that wrote into this global list would
    // change both its size and its first name.
    AnchorList = {{"open", 5}};
    TMemFile source = StreamOf(WriteBook(TinyBook()));
    const TBookSummary summary = SummariseBook(source);
    ASSERT_EQ(summary.Anchors.size(), 2u);
    EXPECT_EQ(summary.Anchors[1].Name, "end");
    ASSERT_EQ(AnchorList.size(), 1u);
    EXPECT_EQ(AnchorList[0].Name, "open");
    // The list is global, so it is emptied for the tests that follow in the same process.
    AnchorList.clear();
}

// ---- The command itself

TEST_F(Tool, InfoPrintsJsonOnStdout) {
    WriteFileBytes(Dir / "book.bin", WriteBook(TinyBook()));
    ASSERT_EQ(Run("info '" + (Dir / "book.bin") + "'"), 0) << Err;
    TMemFile source = StreamOf(WriteBook(TinyBook()));
    EXPECT_EQ(Out, BookInfoJson(source));
    EXPECT_EQ(Err, "");
}

TEST_F(Tool, ADamagedBookGivesOneLineNamingProblemAndOffset) {
    TWrittenBook book = WriteBookWithLayout(TinyBook());
    // Cuts the file ten bytes into the anchors block, leaving everything before that block whole.
    book.Bytes.resize(size_t(book.AnchorsAt) + 10);
    WriteFileBytes(Dir / "cut.bin", book.Bytes);
    EXPECT_EQ(Run("info '" + (Dir / "cut.bin") + "'"), 1);
    EXPECT_EQ(Out, "");
    EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1) << Err;
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(Err.rfind("leafkit-tool: anchors block: ", 0), 0u) << Err;
    // The reported offset is where the anchors block begins, not where the file breaks off ten
    // bytes later.
    EXPECT_NE(Err.find("at byte " + std::to_string(book.AnchorsAt) + "\n"), std::string::npos) << Err;
}

TEST_F(Tool, AMissingBookFailsAndIsNotCreated) {
    EXPECT_EQ(Run("info '" + (Dir / "none.bin") + "'"), 1);
    EXPECT_FALSE(std::filesystem::exists(Dir / "none.bin"));
    // The tool itself serves as the reader, an existing file, so the book is the only input
    // missing; no output may appear either.
    EXPECT_EQ(Run("bind '" + Program + "' '" + (Dir / "none.bin") + "' -o '" + (Dir / "x") + "'"), 1);
    EXPECT_FALSE(std::filesystem::exists(Dir / "none.bin"));
    EXPECT_FALSE(std::filesystem::exists(Dir / "x"));
}

TEST_F(Tool, BadUsageShowsTheCommands) {
    // Status 2 means a wrong command line, while a book that cannot be read gives 1.
    EXPECT_EQ(Run(""), 2);
    EXPECT_NE(Err.find("bind READER BOOK -o OUT"), std::string::npos);
    EXPECT_EQ(Run("info"), 2);
    EXPECT_EQ(Run("bind a b"), 2);
}
