// The settings store over the headless platform's store, in memory (empty at
// every Reset) and in a store file of a private folder: name cleaning, nested
// sections, case, and the longest value.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/TextHelpers.h"
#include "base/regstuff.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace {

// A character that is not allowed becomes a space and a run of spaces becomes one, so " - "
// shrinks to a single space and three accented bytes give one space, not three. Single spaces at
// either end stay, and so does the backslash, which separates sections. The text with a zero byte
// needs its explicit length of 8, or the string would end at "nul".
TEST(CleanKeyName, KeepsTheAllowedCharactersAndFoldsRunsOfSpaces) {
    struct TCase {
        std::string In, Out;
    };
    const TCase cases[] = {
        {"Alice in Wonderland 2", "Alice in Wonderland 2"},
        {"Vol. 2 - Part A", "Vol. 2 Part A"},
        {"Smith, John", "Smith John"},
        {"Part: One\\Two", "Part One\\Two"},
        {"", ""},
        {"\xE9\xE8\xFC", " "},
        {" lead and trail ", " lead and trail "},
        {"~!@#$%^&*()_+|/.", "~!@#$%^&*()_+|/."},
        {"it's \"quoted\" [x] {y} <z> ;=?`", "it s quoted x y z "},
        {"tab\there\nnew", "tab here new"},
        {std::string("nul\0byte", 8), "nul byte"},
    };
    for (const TCase& c : cases) EXPECT_EQ(CleanKeyName(c.In), c.Out) << c.In;
}

enum class TStoreKind { InMemory, InAFile };

// Each TEST_P of this fixture runs once per kind of store, so both must behave alike.
class SettingsStore : public ::testing::TestWithParam<TStoreKind> {
protected:
    void SetUp() override {
        ASSERT_TRUE(plat::Start(plat::TBackendKind::Headless));
        plat::headless::Reset();
        // In memory Temp stays null, which tests use to tell which store they run on.
        if (GetParam() == TStoreKind::InMemory) return;
        Temp = std::make_unique<TTempDir>();
        // Must follow Reset, which goes back to the empty store in memory.
        plat::headless::UseSettingsFolder(*Temp / "config");
    }
    // Runs before the fixture's members are destroyed, so the platform has let go of the folder's
    // store before Temp goes.
    void TearDown() override { plat::headless::Reset(); }

    std::unique_ptr<TTempDir> Temp;
};

// The function gives each instance a readable suffix in place of the default index; test names
// allow only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Stores, SettingsStore, ::testing::Values(TStoreKind::InMemory, TStoreKind::InAFile),
                         [](const auto& store) { return store.param == TStoreKind::InMemory ? "InMemory" : "InAFile"; });

TEST_P(SettingsStore, AValueWrittenIsReadBackWhateverTheLetterCaseOfItsNames) {
    WriteSetting("Setup", "FirstLaunch", "True");
    EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "True");
    EXPECT_EQ(ReadSetting("SETUP", "firstlaunch"), "True");
    // Writes with other letter cases than the first time; a store that kept the names apart would
    // still return "True" for the first spelling.
    WriteSetting("setup", "FIRSTLAUNCH", "Again");
    EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "Again") << "one value, not two";
}

TEST_P(SettingsStore, SectionsNestByBackslashesBelowTheRoot) {
    // The same value name is used in a section and in the section inside it, so the two must not
    // overwrite each other.
    WriteSetting("Books\\Alice\\First", "LastViewedPage", "12");
    WriteSetting("Books\\Alice", "LastViewedPage", "3");
    WriteSetting("", "Top", "root");
    EXPECT_EQ(ReadSetting("Books\\Alice\\First", "LastViewedPage"), "12");
    EXPECT_EQ(ReadSetting("Books\\Alice", "LastViewedPage"), "3");
    EXPECT_EQ(ReadSetting("", "Top"), "root");
    // Reading through the platform shows where the values really lie: the section is appended to
    // "Software\Leafkit", and an empty section is that root itself.
    EXPECT_EQ(plat::ReadSettingValue("Software\\Leafkit\\Books\\Alice\\First", "LastViewedPage"), "12");
    EXPECT_EQ(plat::ReadSettingValue("Software\\Leafkit", "Top"), "root");
}

TEST_P(SettingsStore, NamesAreCleanedBeforeUseAndValuesAreNot) {
    // The comma and the dash are removed from the section and the colon from the name, while the
    // value holds the same kinds of characters and must keep them.
    WriteSetting("Books\\Vol. 2 - Part A\\1st, ed.", "Last: page", "a - b, \xE9");
    EXPECT_EQ(ReadSetting("Books\\Vol. 2 Part A\\1st ed.", "Last page"), "a - b, \xE9");
    // Asks the platform for the cleaned names directly, proving that they are what was stored and
    // not merely that writing and reading agree.
    EXPECT_EQ(plat::ReadSettingValue("Software\\Leafkit\\Books\\Vol. 2 Part A\\1st ed.", "Last page"),
              "a - b, \xE9");
}

TEST_P(SettingsStore, MissingSectionsAndValuesReadAsEmpty) {
    EXPECT_EQ(ReadSetting("Never\\Written", "Value"), "");
    WriteSetting("Written", "Value", "");
    EXPECT_EQ(ReadSetting("Written", "Value"), "") << "an empty value looks like a missing one";
    EXPECT_EQ(ReadSetting("Written", "Other"), "");
    // Only the platform call tells a missing value, nullopt, from an empty one; ReadSetting gives
    // "" for both.
    EXPECT_EQ(plat::ReadSettingValue("Software\\Leafkit\\Never\\Written", "Value"), std::nullopt);
}

TEST_P(SettingsStore, AReadCreatesNothing) {
    EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "");
    // The folder was only named in SetUp. A read must leave it missing, and the first write
    // creates it.
    if (Temp) {
        EXPECT_FALSE(std::filesystem::exists(*Temp / "config")) << "no folder, no file";
    }
    WriteSetting("Setup", "FirstLaunch", "True");
    if (Temp) {
        EXPECT_TRUE(std::filesystem::exists(*Temp / "config"));
    }
}

TEST_P(SettingsStore, ValuesUpTo16383CharactersReadBackWhole) {
    const std::string longest(MaxSettingLength, 'x');
    WriteSetting("Setup", "Long", longest);
    EXPECT_EQ(ReadSetting("Setup", "Long"), longest);
    // Overwrites the value that fitted; afterwards neither the old text nor a shortened new one
    // may come back, only "".
    WriteSetting("Setup", "Long", longest + "x");
    EXPECT_EQ(ReadSetting("Setup", "Long"), "") << "one more does not fit";
    // The explicit length keeps the zero byte and what follows it: six bytes with a line break and
    // a byte above 127, which the store file has to carry unchanged.
    const std::string bytes("a\0b\r\n\xFF", 6);
    WriteSetting("Setup", "Bytes", bytes);
    EXPECT_EQ(ReadSetting("Setup", "Bytes"), bytes);
}

TEST(TextHelpers, DecimalTextAndBack) {
    struct TCase {
        const char* Text;
        int32_t Value;
    };
    // Digits are read after an optional sign up to the first other character, so "7 pages" is 7,
    // but a leading space already ends the number and " 5" is 0. Values beyond 32 bits stop at the
    // nearest limit instead of wrapping.
    const TCase cases[] = {{"12", 12},     {"-4", -4},          {"+7", 7},   {"7 pages", 7},
                           {"seven", 0},  {"", 0},             {"-", 0},    {" 5", 0},
                           {"007", 7},    {"2147483647", INT32_MAX}, {"99999999999", INT32_MAX},
                           {"-2147483648", INT32_MIN}, {"-99999999999", INT32_MIN}};
    for (const TCase& c : cases) EXPECT_EQ(StrToInt(c.Text), c.Value) << c.Text;
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-12), "-12");
    EXPECT_EQ(UpperCase("Okay, s?"), "OKAY, S?");
    EXPECT_EQ(UpperCase("\xE9t\xE9"), "\xE9T\xE9") << "only a to z";
}

}  // namespace
