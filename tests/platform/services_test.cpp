#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

TEST(OpenExternal, RefusesOptionsAndControlCharacters) {
    plat::headless::Reset();
    struct TCase {
        std::string Link;
        bool Opened;
    };
    const TCase cases[] = {
        {"https://example.com/a?b=1&c=2", true},
        {"mailto:someone@example.com", true},
        {"http://example.com/it's; rm -rf ~ $(true) `x`", true},  // never reaches a shell
        {"caf\xE9", true},
        {"", false},
        {"-", false},
        {"--help", false},
        {"-https://example.com", false},
        {"http://example.com/\nsecond", false},
        {"http://example.com/\tx", false},
        {std::string("http://a\0b", 10), false},
        {"http://example.com/\x7F", false},
        {"http://example.com/\x1B[2J", false},
    };
    std::vector<std::string> expected;
    for (const TCase& c : cases) {
        EXPECT_EQ(plat::OpenExternal(c.Link), c.Opened) << c.Link;
        if (c.Opened) expected.push_back(c.Link);
    }
    EXPECT_EQ(plat::headless::OpenedLinks(), expected);
}

// A stand-in opener first on the path records the arguments it receives.
class Opener : public ::testing::Test {
protected:
    void SetUp() override {
        Folder = fs::temp_directory_path() / ("leafkit-opener-" + std::to_string(::getpid()));
        fs::create_directories(Folder);
        Record = Folder / "arguments";
        std::ofstream script(Folder / "xdg-open");
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '" << Record.string() << ".part'\n"
               << "mv '" << Record.string() << ".part' '" << Record.string() << "'\n";
        script.close();
        fs::permissions(Folder / "xdg-open", fs::perms::owner_all);
        OldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (Folder.string() + ":" + OldPath).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", OldPath.c_str(), 1);
        fs::remove_all(Folder);
    }

    std::string Recorded() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(Record) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::ifstream in(Record);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path Folder, Record;
    std::string OldPath;
};

TEST_F(Opener, TheLinkIsTheOpenersOneArgument) {
    const std::string link = "http://example.com/a b?x='1'&y=\"$(id)\"";
    ASSERT_TRUE(plat::posix::SpawnOpener(link));
    EXPECT_EQ(Recorded(), "[" + link + "]");
}

TEST(SettingsDirectory, FollowsTheXdgRule) {
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    std::string saved = oldConfig ? oldConfig : "";
    setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/home/reader", 1);
    std::string home = std::getenv("HOME");
    setenv("XDG_CONFIG_HOME", "/tmp/config", 1);
    EXPECT_EQ(plat::SettingsDirectory(), "/tmp/config/leafkit");
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(plat::SettingsDirectory(), home + "/.config/leafkit");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(plat::SettingsDirectory(), home + "/.config/leafkit");
    if (oldConfig) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST(TickCount, TheDesktopCountIsMillisecondsSinceSystemStart) {
    // steady_clock counts from system start on Linux.
    auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    uint32_t expected = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
    uint32_t ticks = plat::posix::MonotonicMilliseconds();
    EXPECT_LT(uint32_t(ticks - expected + 2000), 4000u);  // within two seconds, across a wrap too
}

}  // namespace
