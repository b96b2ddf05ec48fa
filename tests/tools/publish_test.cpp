// leafkit-tool publish as an author runs it: a book written whole or not at
// all, errors that name the source line, a reader with the book attached.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "tools/binding.h"

namespace fs = std::filesystem;

namespace {

// Runs the publish command on small Markdown sources in a temporary directory and checks the exit
// status, the text on stderr and the files left behind. Each test stores its source with Write and
// builds the command line from the quoted path that it returns. Status 0 means success, 1 a source
// or file that failed, and 2 bad usage. Bound readers are compared through WithAttachedBook and
// WithoutAttachedBook.
const std::string kStory =
    "---\ntitle: A short story\nauthor: Ada Writer\n---\n\n# A short story\n\nIt was a dark and stormy "
    "night; the rain fell in torrents.\n\nSee [the start](#a-short-story) on page [](#a-short-story).\n";

class Publish : public Tool {
protected:
    // The returned path is in single quotes and fits only into a command line; code that opens the
    // file itself has to build Dir / name again.
    std::string Write(const std::string& name, const std::string& text) {
        WriteFileBytes(Dir / name, std::vector<uint8_t>(text.begin(), text.end()));
        return "'" + (Dir / name) + "'";
    }

    // Sorted because directory iteration has no fixed order, and filtered so that a test can
    // compare the directory with an exact list.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir.Path)) names.push_back(entry.path().filename().string());
        std::erase_if(names, [](const std::string& n) { return n == "out" || n == "err" || n == "rc"; });
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(Publish, WritesABookTheReaderOpensAndSaysHowLong) {
    const std::string source = Write("story.md", kStory);
    ASSERT_EQ(Run("publish " + source + " -o '" + (Dir / "story.bin") + "'"), 0) << Err;
    // Compared whole, so nothing else may be printed; the word stays "pages" even for a single
    // page.
    EXPECT_EQ(Err, "leafkit-tool: " + (Dir / "story.bin") + ": 1 pages\n");
    ASSERT_EQ(Run("info '" + (Dir / "story.bin") + "'"), 0) << Err;
    EXPECT_NE(Out.find("\"title\": \"A short story\""), std::string::npos) << Out;
    EXPECT_NE(Out.find("\"name\": \"a-short-story\""), std::string::npos) << Out;

    ASSERT_EQ(Run("publish " + source + " -q -o '" + (Dir / "quiet.bin") + "'"), 0) << Err;
    EXPECT_EQ(Err, "");
    // This holds only while nothing that differs between the runs, such as the output name or the
    // time, gets into the book.
    EXPECT_EQ(ReadFileBytes(Dir / "quiet.bin"), ReadFileBytes(Dir / "story.bin")) << "the same text, the same book";
}

TEST_F(Publish, AFailureNamesTheSourceLineAndLeavesTheOldBookAlone) {
    WriteFileBytes(Dir / "book.bin", {1, 2, 3});
    const std::string source = Write("broken.md", "# Title\n\nText\nwith [a link](#nowhere) in it.\n");
    EXPECT_EQ(Run("publish " + source + " -o '" + (Dir / "book.bin") + "'"), 1);
    EXPECT_EQ(Err, "leafkit-tool: " + (Dir / "broken.md") + ":4: there is no anchor named \"nowhere\"\n");
    EXPECT_EQ(ReadFileBytes(Dir / "book.bin"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(Files(), (std::vector<std::string>{"book.bin", "broken.md"})) << "nothing half-written";

    EXPECT_EQ(Run("publish '" + (Dir / "none.md") + "' -o '" + (Dir / "x.bin") + "'"), 1);
    EXPECT_NE(Err.find("none.md: cannot be read"), std::string::npos) << Err;
    EXPECT_FALSE(fs::exists(Dir / "x.bin"));
}

TEST_F(Publish, BindWritesTheGivenReaderWithTheBookAttached) {
    const std::string source = Write("story.md", kStory);
    // Filler, not a program: the reader given with --reader is attached to as it is, so this test
    // needs no built reader.
    std::vector<uint8_t> reader(5000, 0x7F);
    WriteFileBytes(Dir / "reader", reader);
    // Execute bits are set here so that the last comparison shows the output taking over the
    // reader's mode and not the default of a new file.
    fs::permissions(Dir / "reader", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    ASSERT_EQ(Run("publish " + source + " -q -o '" + (Dir / "story.bin") + "'"), 0) << Err;
    ASSERT_EQ(Run("publish " + source + " --bind --reader '" + (Dir / "reader") + "' -o '" + (Dir / "story") + "'"), 0)
        << Err;
    EXPECT_NE(Err.find("bound to " + (Dir / "reader")), std::string::npos) << Err;
    EXPECT_EQ(ReadFileBytes(Dir / "story"), WithAttachedBook(reader, ReadFileBytes(Dir / "story.bin")));
    EXPECT_EQ(fs::status(Dir / "story").permissions(), fs::status(Dir / "reader").permissions());
}

TEST_F(Publish, BindTakesTheReaderBesideTheTool) {
    const fs::path bare = fs::path(Program).parent_path() / "leafkit-bare";
    if (!fs::exists(bare)) GTEST_SKIP() << bare << " is not built";
    const std::string source = Write("story.md", kStory);
    ASSERT_EQ(Run("publish " + source + " --bind -q -o '" + (Dir / "story") + "'"), 0) << Err;
    // Taking the book off again must give back leafkit-bare byte for byte.
    EXPECT_EQ(WithoutAttachedBook(ReadFileBytes(Dir / "story")), ReadFileBytes(bare.string()));
}

TEST_F(Publish, LongBooksReportTheirProgressUnlessQuiet) {
    std::string text = "Page.\n";
    // One page before the loop and one after each break make 1 + 120 = 121 pages, so the progress
    // line for 100 pages appears once.
    for (int i = 0; i < 120; ++i) text += "\n\\newpage\n\nPage.\n";
    const std::string source = Write("long.md", text);
    ASSERT_EQ(Run("publish " + source + " -o '" + (Dir / "long.bin") + "'"), 0) << Err;
    EXPECT_EQ(Err, "leafkit-tool: 100 pages laid out\nleafkit-tool: " + (Dir / "long.bin") + ": 121 pages\n");
    ASSERT_EQ(Run("publish " + source + " -q -o '" + (Dir / "long.bin") + "'"), 0) << Err;
    EXPECT_EQ(Err, "");
}

TEST_F(Publish, BadUsageIsRefused) {
    const std::string source = Write("story.md", kStory);
    // In order: no arguments, no output, two sources, --reader without --bind, and an unknown
    // option.
    for (const std::string& args : std::vector<std::string>{"publish", "publish " + source, "publish " + source + " " + source + " -o x",
                                    "publish " + source + " --reader r -o x", "publish " + source + " --fast -o x"}) {
        EXPECT_EQ(Run(args), 2) << args;
        EXPECT_NE(Err.find("usage: leafkit-tool publish SOURCE.md -o BOOK"), std::string::npos) << Err;
    }
}

}  // namespace
