// The per-user settings store: its semantics as the program sees them through
// the platform, the Linux file it keeps, and what a crash, a full disk, a
// damaged file or a second running reader do to it.
#include <gtest/gtest.h>


#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/posix/posix.h"
#include "platform/settingstree.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace hl = plat::headless;
using plat::ReadSettingValue;
using plat::WriteSettingValue;

// Every byte value, a backslash, brackets, an equals sign, line ends: what a
// book's title or a value could hold.
std::string AllBytes() {
    std::string text;
    for (int c = 0; c < 256; ++c) text += char(c);
    return text + "\\[x]=y\r\n%41";
}

// ---- Other processes writing to the same store: this program started again
// as a writer does its writes and ends before any test runs.

constexpr const char* WriterFolderVariable = "LEAFKIT_TEST_STORE_WRITER";
constexpr const char* WriterTaskVariable = "LEAFKIT_TEST_STORE_TASK";
constexpr const char* WriterIndexVariable = "LEAFKIT_TEST_STORE_INDEX";
constexpr const char* WriterLargeValue = "large";  // one value too large for a small file size limit
constexpr const char* WriterSeries = "series";     // a series of values of its own, each read back
constexpr int WriterSeriesLength = 25;
constexpr int WriterRefused = 3;  // exit status of a write that reports failure

int ActAsWriter(const std::string& folder, const std::string& task, int index) {
    hl::Reset();
    hl::UseSettingsFolder(folder);
    if (task == WriterLargeValue) return WriteSettingValue("Books\\T", "Notes", std::string(64 * 1024, 'v')) ? 0 : WriterRefused;
    const std::string name = "Writer" + std::to_string(index);
    for (int i = 0; i < WriterSeriesLength; ++i)
        if (!WriteSettingValue("Books\\Shared", name, std::to_string(i)) || !ReadSettingValue("Books\\Shared", name)) return 1;
    return 0;
}

const bool StartedAsWriter = [] {
    const char* folder = std::getenv(WriterFolderVariable);
    if (!folder) return false;
    const char* task = std::getenv(WriterTaskVariable);
    const char* index = std::getenv(WriterIndexVariable);
    std::exit(ActAsWriter(folder, task ? task : "", index ? std::atoi(index) : 0));
}();

// The store's semantics, the same for every store.
void CheckSemantics() {
    EXPECT_FALSE(ReadSettingValue("Software\\Leafkit\\Setup", "FirstLaunch")) << "nothing stored yet";
    ASSERT_TRUE(WriteSettingValue("Software\\Leafkit\\Setup", "FirstLaunch", "True"));
    EXPECT_EQ(ReadSettingValue("Software\\Leafkit\\Setup", "FirstLaunch"), "True");
    EXPECT_EQ(ReadSettingValue("SOFTWARE\\leafkit\\setup", "firstlaunch"), "True") << "names ignore case";
    EXPECT_EQ(ReadSettingValue("Software\\Leafkit\\\\Setup\\", "FirstLaunch"), "True") << "empty pieces name nothing";
    EXPECT_FALSE(ReadSettingValue("Software\\Leafkit", "FirstLaunch")) << "a value belongs to its own section";
    EXPECT_FALSE(ReadSettingValue("Software\\Leafkit\\Setup\\Deeper", "FirstLaunch"));

    ASSERT_TRUE(WriteSettingValue("Software\\Leafkit\\Books\\A Title\\1st", "LastViewedPage", "12"));
    EXPECT_EQ(ReadSettingValue("software\\LEAFKIT\\books\\a title\\1ST", "lastviewedpage"), "12");
    ASSERT_TRUE(WriteSettingValue("Software\\Leafkit\\Books\\A TITLE\\1st", "LASTVIEWEDPAGE", "13"));
    EXPECT_EQ(ReadSettingValue("Software\\Leafkit\\Books\\A Title\\1st", "LastViewedPage"), "13") << "one value, overwritten";
    EXPECT_EQ(ReadSettingValue("Software\\Leafkit\\Setup", "FirstLaunch"), "True") << "other values stay";

    ASSERT_TRUE(WriteSettingValue("", "", ""));
    EXPECT_EQ(ReadSettingValue("", ""), "") << "an empty value is a value";
    ASSERT_TRUE(WriteSettingValue("Caf\xE9\\\xC9t\xE9", "\x9A" "a", "x"));
    EXPECT_EQ(ReadSettingValue("CAF\xC9\\\xE9T\xC9", "\x8A" "A"), "x") << "Windows-1252 letters ignore case too";

    const std::string bytes = AllBytes();
    ASSERT_TRUE(WriteSettingValue("Books\\" + bytes.substr(1), bytes, bytes + bytes));
    EXPECT_EQ(ReadSettingValue("Books\\" + bytes.substr(1), bytes), bytes + bytes) << "any bytes round-trip";
    const std::string long16383(16383, 'x');
    ASSERT_TRUE(WriteSettingValue("Long", "Value", long16383 + "y"));
    EXPECT_EQ(ReadSettingValue("Long", "Value"), long16383 + "y") << "the store keeps any length; the 16383 rule is the reader's";
}

TEST(Settings, HeadlessKeepsAStoreInMemoryThatEachResetEmpties) {
    hl::Reset();
    CheckSemantics();
    hl::Reset();
    EXPECT_FALSE(ReadSettingValue("Software\\Leafkit\\Setup", "FirstLaunch"));
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        Folder = Temp.Path / "config" / "leafkit";
        hl::Reset();
        hl::UseSettingsFolder(Folder.string());
    }
    void TearDown() override { hl::Reset(); }

    fs::path StoreFile() const { return Folder / std::string(plat::posix::StoreFileName); }

    // Starts `count` writers at once after the shell text; the first failing
    // status, or 0.
    test_support::TRun RunWriters(const std::string& before, int count, const char* task) const {
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string line = before + " pids=; for w in $(seq 0 " + std::to_string(count - 1) + "); do " + WriterFolderVariable + "=" +
                           test_support::Quoted(Folder.string()) + " " + WriterTaskVariable + "=" + task + " " + WriterIndexVariable +
                           "=$w " + test_support::Quoted(self) + " & pids=\"$pids $!\"; done; status=0; " +
                           "for p in $pids; do wait $p; s=$?; [ $status -ne 0 ] || status=$s; done; exit $status";
        return test_support::RunShell(line);
    }

    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        if (fs::exists(Folder))
            for (const auto& entry : fs::directory_iterator(Folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TTempDir Temp;
    fs::path Folder;
};

TEST_F(SettingsFile, HasTheStoresSemanticsAndOneFileInAPrivateFolder) {
    EXPECT_FALSE(ReadSettingValue("Software\\Leafkit\\Setup", "FirstLaunch"));
    EXPECT_FALSE(fs::exists(Temp.Path / "config")) << "a read creates nothing";
    CheckSemantics();
    for (const fs::path& folder : {Temp.Path / "config", Folder})
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
    EXPECT_EQ(fs::status(StoreFile()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // Section names never become paths: whatever a title holds, the folder
    // holds the store and its lock file, nothing else.
    ASSERT_TRUE(WriteSettingValue("..\\..\\..\\etc\\passwd", "a/b", "c"));
    ASSERT_TRUE(WriteSettingValue("/tmp\\x", "..", "c"));
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"settings", "settings.lock"}));
    EXPECT_EQ(ReadSettingValue("..\\..\\..\\etc\\passwd", "a/b"), "c");
}

TEST_F(SettingsFile, TheFileIsPlainTextWithEveryUnusualByteEscaped) {
    ASSERT_TRUE(WriteSettingValue("Software\\Leafkit\\Setup", "FirstLaunch", "True"));
    ASSERT_TRUE(WriteSettingValue("Software\\Leafkit\\Books\\T=1 [x]\\ed", "LastViewedPage", "a\nb%"));
    EXPECT_EQ(ReadFileText(StoreFile().string()),
              "# Leafkit settings 1\n"
              "[]\n"
              "[Software]\n"
              "[Software\\Leafkit]\n"
              "[Software\\Leafkit\\Setup]\n"
              "FirstLaunch=True\n"
              "[Software\\Leafkit\\Books]\n"
              "[Software\\Leafkit\\Books\\T%3D1 %5Bx%5D]\n"
              "[Software\\Leafkit\\Books\\T%3D1 %5Bx%5D\\ed]\n"
              "LastViewedPage=a%0Ab%25\n");
}

TEST_F(SettingsFile, ADamagedOrUnreadableStoreReadsAsEmptyAndIsKeptAsideByTheNextWrite) {
    ASSERT_TRUE(WriteSettingValue("S", "v", "old"));
    const std::string good = ReadFileText(StoreFile().string());
    std::mt19937 random(7);
    const std::vector<std::string> damaged = {
        "",
        "# Leafkit settings 2\n[S]\nv=old\n",                 // another format
        good.substr(0, good.size() - 5),                      // cut short: a line without its "="
        "# Leafkit settings 1\nv=old\n",                      // a value before any section
        "# Leafkit settings 1\n[S]\nv=%4\n",                  // a bad escape
        "# Leafkit settings 1\n[S]\nv=a\nV=b\n",              // the same name twice
        "# Leafkit settings 1\n[S]\n[s]\n",                   // the same section twice
        "# Leafkit settings 1\n[S\\\\T]\n",                   // an empty piece
        "# Leafkit settings 1\n[S]\nv=a\rb\n",                // a raw byte that is always escaped
        std::string(1000, '\0'),
    };
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 40)));
        WriteFileText(StoreFile().string(), bytes);
        EXPECT_FALSE(ReadSettingValue("S", "v"));
    }
    std::string noise(4096, '\0');
    for (int round = 0; round < 200; ++round) {
        for (char& c : noise) c = char(random());
        WriteFileText(StoreFile().string(), good + noise.substr(0, size_t(round) * 20));
        (void)ReadSettingValue("S", "v");  // never a crash, whatever the bytes
    }
    WriteFileText(StoreFile().string(), good + std::string(plat::posix::MaxStoreBytes, 'x'));
    EXPECT_FALSE(ReadSettingValue("S", "v")) << "a store larger than any we write is not read";

    WriteFileText(StoreFile().string(), "not a store");
    ASSERT_TRUE(WriteSettingValue("S", "w", "new"));
    EXPECT_EQ(ReadSettingValue("S", "w"), "new");
    EXPECT_EQ(ReadFileText((Folder / std::string(plat::posix::CorruptCopyName)).string()), "not a store");

    fs::permissions(StoreFile(), fs::perms::none);
    if (!std::ifstream(StoreFile()).good()) {  // (root reads whatever it likes)
        EXPECT_FALSE(ReadSettingValue("S", "w"));
        EXPECT_FALSE(WriteSettingValue("S", "w", "newer")) << "a store that cannot be read is not replaced";
        fs::permissions(StoreFile(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(ReadSettingValue("S", "w"), "new");
    }
}

// A writer that dies in the middle of writing (here: the kernel kills it when
// the temporary file outgrows its file size limit) leaves the store as it
// was; so does a write the disk refuses (the same limit with the signal
// ignored). The next writer clears what the dead one left.
TEST_F(SettingsFile, AWriterKilledOrRefusedMidWriteLeavesThePreviousStoreWhole) {
    ASSERT_TRUE(WriteSettingValue("Books\\T", "LastViewedPage", "12"));
    const std::string before = ReadFileText(StoreFile().string());
    constexpr int FileSizeSignal = 25;  // SIGXFSZ
    struct TCase {
        const char* Name;
        const char* Shell;  // before the writer starts
        int Status;
    };
    for (const TCase& c : {TCase{"killed", "ulimit -f 4", 128 + FileSizeSignal}, TCase{"refused", "trap '' XFSZ; ulimit -f 4", WriterRefused}}) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(RunWriters(std::string(c.Shell) + ";", 1, WriterLargeValue).Status, c.Status);
        EXPECT_EQ(ReadFileText(StoreFile().string()), before);
        EXPECT_EQ(ReadSettingValue("Books\\T", "LastViewedPage"), "12");
        EXPECT_FALSE(ReadSettingValue("Books\\T", "Notes"));
    }
    ASSERT_TRUE(WriteSettingValue("Books\\T", "LastViewedPage", "13"));
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"settings", "settings.lock"})) << "no temporary file is left";
}

// Readers running at once: each write reads the store afresh under the lock,
// so no write loses another's value and no reader sees a torn file.
TEST_F(SettingsFile, WritersRunningAtOnceKeepEveryValueAndNeverTearTheFile) {
    constexpr int Writers = 4;
    const test_support::TRun run = RunWriters("", Writers, WriterSeries);
    EXPECT_EQ(run.Status, 0) << "a writer saw a torn or missing store: " << run.Err;
    for (int w = 0; w < Writers; ++w)
        EXPECT_EQ(ReadSettingValue("Books\\Shared", "Writer" + std::to_string(w)), std::to_string(WriterSeriesLength - 1)) << w;
}

TEST(SettingsFormat, ParsingWhatWasFormattedGivesTheSameTree) {
    plat::settings::TTree tree;
    const std::string bytes = AllBytes();
    tree.Write("", "root", "r");
    tree.Write("A\\B\\C", bytes, bytes);
    tree.Write(bytes, "", "");
    tree.Write("a\\b", "Second", "two");
    const std::string text = plat::settings::Format(tree);
    for (char c : text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(uint8_t(c));
    std::optional<plat::settings::TTree> parsed =
        plat::settings::Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, tree);
    EXPECT_EQ(parsed->Read("a\\B", "second"), "two");
}

// Repeats are found through hashed sets (bench_settings shows the time
// proportional to the store): a repeat in another case is still found at the
// end of many sections.
TEST(SettingsFormat, AStoreOfManySectionsIsReadWholeAndARepeatAtItsEndRefused) {
    constexpr int Sections = 2000;
    std::string text = "# Leafkit settings 1\n";
    for (int i = 0; i < Sections; ++i) text += "[Books\\b" + std::to_string(i) + "]\nPage=" + std::to_string(i) + "\n";
    const auto parse = [](const std::string& bytes) {
        return plat::settings::Parse(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    };
    const std::optional<plat::settings::TTree> tree = parse(text);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->Sections.size(), size_t(Sections));
    EXPECT_EQ(tree->Read("books\\B1999", "page"), "1999");
    EXPECT_FALSE(parse(text + "[BOOKS\\B0]\n"));
    EXPECT_FALSE(parse(text + "PAGE=again\n"));
}

}  // namespace
