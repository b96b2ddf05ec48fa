/*
 * Checks how links are handed to the desktop, where the settings folder lies and what the tick
 * count measures. The rules for refusing a link run through the platform call on the headless
 * backend, which records the links it accepts; the other tests call the posix functions directly.
 * Several tests change environment variables, which the whole process shares, so PATH and
 * XDG_CONFIG_HOME are put back afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/backend.h"
#include "platform/posix/posix.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(OpenExternal, RefusesOptionsAndControlCharacters) {
    plat::headless::Reset();
    struct TCase {
        std::string Link;
        bool Opened;
    };
    // Refused are an empty link, a leading dash, and any byte below 0x20 or equal to 0x7F. Bytes
    // above that, such as 0xE9, pass. The link with a zero byte needs its explicit length of 10,
    // or the string would end at the zero.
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
    // Comparing the whole list also proves that no refused link was recorded and that the order is
    // kept.
    EXPECT_EQ(plat::headless::OpenedLinks(), expected);
}

// A stand-in opener first on the path records the arguments it receives.
class Opener : public ::testing::Test {
protected:
    void SetUp() override {
        Record = Folder / "arguments";
        // The script writes to a .part file and renames it, so Record exists only once it is
        // complete. Brackets around each argument would show a split link as [..][..].
        WriteFileText(Folder / "xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '" + Record + ".part'\n" +
                                               "mv '" + Record + ".part' '" + Record + "'\n");
        fs::permissions(Folder / "xdg-open", fs::perms::owner_all);
        OldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (Folder.Path.string() + ":" + OldPath).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", OldPath.c_str(), 1); }

    std::string Recorded() {
        // The opener is a separate process and may still be running when SpawnOpener returns,
        // hence the wait.
        test_support::WaitUntil([&] { return fs::exists(Record); }, std::chrono::seconds(10));
        return ReadFileText(Record);
    }

    TTempDir Folder;
    std::string Record, OldPath;
};

TEST_F(Opener, TheLinkIsTheOpenersOneArgument) {
    // A shell would split this at the space, cut it at the & and run $(id).
    const std::string link = "http://example.com/a b?x='1'&y=\"$(id)\"";
    ASSERT_TRUE(plat::posix::SpawnOpener(link));
    EXPECT_EQ(Recorded(), "[" + link + "]");
}

TEST(SettingsFolder, FollowsTheXdgRule) {
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because a later setenv may invalidate the pointer from getenv.
    std::string saved = oldConfig ? oldConfig : "";
    setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/home/reader", 1);
    std::string home = std::getenv("HOME");
    setenv("XDG_CONFIG_HOME", "/tmp/config", 1);
    EXPECT_EQ(plat::posix::SettingsFolder(), "/tmp/config/leafkit");
    // A relative path is ignored as if the variable were unset.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(plat::posix::SettingsFolder(), home + "/.config/leafkit");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(plat::posix::SettingsFolder(), home + "/.config/leafkit");
    if (oldConfig) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST(TickCount, TheDesktopCountIsMillisecondsSinceSystemStart) {
    // steady_clock counts from system start on Linux.
    auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    uint32_t expected = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
    uint32_t ticks = plat::posix::MonotonicMilliseconds();
    // Unsigned arithmetic keeps this right across the 32-bit wrap: ticks 5 and expected 4294967290
    // differ by 11, giving 2011. Adding 2000 lets ticks lie slightly below expected too.
    EXPECT_LT(uint32_t(ticks - expected + 2000), 4000u);  // within two seconds, across a wrap too
}

}  // namespace
