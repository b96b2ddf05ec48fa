// The settings store over the headless platform's store, which starts empty
// at every Reset: name cleaning, nested sections, case, and the longest value.
#include <gtest/gtest.h>

#include <string>

#include "base/TextHelpers.h"
#include "base/regstuff.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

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

class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plat::Start(plat::TBackendKind::Headless));
        plat::headless::Reset();
    }
};

TEST_F(SettingsStore, AValueWrittenIsReadBackWhateverTheLetterCaseOfItsNames) {
    WriteSetting("Setup", "FirstLaunch", "True");
    EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "True");
    EXPECT_EQ(ReadSetting("SETUP", "firstlaunch"), "True");
    WriteSetting("setup", "FIRSTLAUNCH", "Again");
    EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "Again") << "one value, not two";
}

TEST_F(SettingsStore, SectionsNestByBackslashesBelowTheRoot) {
    WriteSetting("Books\\Alice\\First", "LastViewedPage", "12");
    WriteSetting("Books\\Alice", "LastViewedPage", "3");
    WriteSetting("", "Top", "root");
    EXPECT_EQ(ReadSetting("Books\\Alice\\First", "LastViewedPage"), "12");
    EXPECT_EQ(ReadSetting("Books\\Alice", "LastViewedPage"), "3");
    EXPECT_EQ(ReadSetting("", "Top"), "root");
    EXPECT_EQ(plat::ReadSettingValue("Software\\Leafkit\\Books\\Alice\\First", "LastViewedPage"), "12");
    EXPECT_EQ(plat::ReadSettingValue("Software\\Leafkit", "Top"), "root");
}

TEST_F(SettingsStore, NamesAreCleanedBeforeUseAndValuesAreNot) {
    WriteSetting("Books\\Vol. 2 - Part A\\1st, ed.", "Last: page", "a - b, \xE9");
    EXPECT_EQ(ReadSetting("Books\\Vol. 2 Part A\\1st ed.", "Last page"), "a - b, \xE9");
    EXPECT_EQ(plat::ReadSettingValue("Software\\Leafkit\\Books\\Vol. 2 Part A\\1st ed.", "Last page"),
              "a - b, \xE9");
}

TEST_F(SettingsStore, MissingSectionsAndValuesReadAsEmpty) {
    EXPECT_EQ(ReadSetting("Never\\Written", "Value"), "");
    WriteSetting("Written", "Value", "");
    EXPECT_EQ(ReadSetting("Written", "Value"), "") << "an empty value looks like a missing one";
    EXPECT_EQ(ReadSetting("Written", "Other"), "");
    EXPECT_EQ(plat::ReadSettingValue("Software\\Leafkit\\Never\\Written", "Value"), std::nullopt);
}

TEST_F(SettingsStore, ValuesUpTo16383CharactersReadBackWhole) {
    const std::string longest(MaxSettingLength, 'x');
    WriteSetting("Setup", "Long", longest);
    EXPECT_EQ(ReadSetting("Setup", "Long"), longest);
    WriteSetting("Setup", "Long", longest + "x");
    EXPECT_EQ(ReadSetting("Setup", "Long"), "") << "one more does not fit";
    const std::string bytes("a\0b\r\n\xFF", 6);
    WriteSetting("Setup", "Bytes", bytes);
    EXPECT_EQ(ReadSetting("Setup", "Bytes"), bytes);
}

TEST(TextHelpers, DecimalTextAndBack) {
    struct TCase {
        const char* Text;
        int32_t Value;
    };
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
