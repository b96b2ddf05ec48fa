// The program entry on a book it cannot read: one line on stderr, exit status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;

// The reader without an attached book, as the build leaves it.
fs::path BareReader() {
    const char* build = std::getenv("LEAFKIT_BUILD_DIR");
    return build ? fs::path(build) / "leafkit-bare" : fs::path();
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ProgramEntry, ABookThatCannotBeReadEndsWithOneLineAndStatusOne) {
    const fs::path reader = BareReader();
    if (reader.empty() || !fs::exists(reader)) GTEST_SKIP() << "no leafkit-bare in the build";
    struct TCase {
        const char* Name;
        std::vector<char> Book;  // empty: no book file
    };
    const TCase cases[] = {{"no book", {}}, {"truncated header", std::vector<char>(700, 'x')}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path dir = fs::temp_directory_path() / ("leafkit-entry-" + std::to_string(std::random_device()()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (!c.Book.empty())
            std::ofstream(dir / "book.bin", std::ios::binary).write(c.Book.data(), std::streamsize(c.Book.size()));
        // Leaks of the font libraries at exit would add their report to stderr
        // in a sanitizer build; the window's own cleanup is checked in process.
        const std::string command = "cd '" + dir.string() + "' && LEAFKIT_HEADLESS=1 ASAN_OPTIONS=detect_leaks=0 '" +
                                    reader.string() + "' >out 2>err; echo $? >status";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(ReadAll(dir / "status"), "1\n");
        const std::string err = ReadAll(dir / "err");
        EXPECT_EQ(err.rfind("leafkit: the book cannot be read: ", 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(ReadAll(dir / "out").empty());
        fs::remove_all(dir);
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
            test_support::RunShell(environment + " ASAN_OPTIONS=detect_leaks=0 timeout 10 " + test_support::Quoted(reader.string()));
        EXPECT_EQ(run.Status, 1) << "124 means it did not end within 10 s";
        EXPECT_EQ(run.Err, "leafkit: cannot open a window: no desktop display is available\n");
        EXPECT_EQ(run.Out, "");
    }
}

}  // namespace
