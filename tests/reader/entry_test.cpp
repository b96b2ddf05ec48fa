// The program entry on a book it cannot read: one line on stderr, exit status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::Quoted;
using test_support::RunShell;

// The reader without an attached book, as the build leaves it.
fs::path BareReader() {
    const char* build = std::getenv("LEAFKIT_BUILD_DIR");
    return build ? fs::path(build) / "leafkit-bare" : fs::path();
}

TEST(ProgramEntry, ABookThatCannotBeReadEndsWithOneLineAndStatusOne) {
    const fs::path reader = BareReader();
    if (reader.empty() || !fs::exists(reader)) GTEST_SKIP() << "no leafkit-bare in the build";
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Book;  // empty: no book file
    };
    const TCase cases[] = {{"no book", {}}, {"truncated header", std::vector<uint8_t>(700, 'x')}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        if (!c.Book.empty()) WriteFileBytes(dir / "book.bin", c.Book);
        // Leaks of the font libraries at exit would add their report to stderr
        // in a sanitizer build; the window's own cleanup is checked in process.
        const test_support::TRun run =
            RunShell("cd " + Quoted(dir.Path.string()) + " && LEAFKIT_HEADLESS=1 ASAN_OPTIONS=detect_leaks=0 " + Quoted(reader.string()));
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err.rfind("leafkit: the book cannot be read: ", 0), 0u) << run.Err;
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
        EXPECT_TRUE(run.Out.empty());
    }
}

// With no desktop to show a window on, the reader says so at once and ends,
// rather than running unseen (SDL would fall back to drawing off screen).
TEST(ProgramEntry, WithoutADesktopDisplayTheReaderSaysSoAndEndsWithStatusOne) {
    const fs::path reader = fs::path(BareReader()).parent_path() / "leafkit";
    if (BareReader().empty() || !fs::exists(reader)) GTEST_SKIP() << "no leafkit in the build";
    const std::string environments[] = {"env -u DISPLAY -u WAYLAND_DISPLAY", "env -u WAYLAND_DISPLAY DISPLAY=:9731"};
    for (const std::string& environment : environments) {
        SCOPED_TRACE(environment);
        const test_support::TRun run =
            RunShell(environment + " ASAN_OPTIONS=detect_leaks=0 timeout 10 " + Quoted(reader.string()));
        EXPECT_EQ(run.Status, 1) << "124 means it did not end within 10 s";
        EXPECT_EQ(run.Err, "leafkit: cannot open a window: no desktop display is available\n");
        EXPECT_EQ(run.Out, "");
    }
}

}  // namespace
