// The reader's services on the headless platform, whose settings store starts
// empty at every Reset: the information window while the book loads, the
// welcome on a first start, the remembered page, About, "THE END", the build
// date, and a book that cannot be opened.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/BookError.h"
#include "base/regstuff.h"
#include "dialogs/help.h"
#include "graphics/embed.h"
#include "reader/reader_session.h"

namespace reader_test {
namespace {

// Key codes for letters are the codes of their capitals, so the character itself names the key.
constexpr uint32_t KeyV = 'V';

// A book stream that takes `LoadMs` of virtual time to read after its header,
// and lets a test look at the world at that moment.
class TSlowSource : public TMemFile {
public:
    // Zero adds no delay, yet WhileLoading still runs.
    uint32_t LoadMs = 0;
    // Runs at most once for each source and before the clock moves, so hl::Now() inside it is the
    // moment the load of the book's body began. It may be left empty.
    std::function<void()> WhileLoading;

    // Reads of the header pass straight through. The first read that starts at or beyond kSize
    // marks the body: it runs the hook, then moves the clock, then reads as usual. Started is set
    // before the hook, so neither the hook nor the delay can happen a second time.
    int32_t Read(void* destination, int32_t count) override {
        if (!Started && Pos >= TBookHeader::kSize) {
            Started = true;
            if (WhileLoading) WhileLoading();
            hl::Advance(LoadMs);
        }
        return TMemFile::Read(destination, count);
    }

private:
    bool Started = false;
};

// Keeps the order of hl::Windows(). A window that exists but is hidden is left out, which is how
// the tests tell a loaded reader from one that is on the screen.
std::vector<std::string> VisibleCaptions() {
    std::vector<std::string> captions;
    for (plat::TWindowId window : hl::Windows())
        if (hl::State(window).Visible) captions.push_back(hl::State(window).Caption);
    return captions;
}

// Fills the header fields that the information text and the settings section are made from. The
// tests rely on the title being "Single", so the page is stored under Books\Single\First.
TBookDescription NamedBook(int pages) {
    TBookDescription book = SinglePageBook(pages);
    book.Header.Author = "A. Writer";
    book.Header.Publisher = "House";
    book.Header.Edition = "First";
    return book;
}

// Builds the settings path on its own instead of asking the reader, so a change of the reader's
// path shows up as a failure. A page that was never stored reads as an empty string.
std::string StoredPage(const TBookDescription& book) {
    return ReadSetting("Books\\" + CleanKeyName(book.Header.Title) + "\\" + CleanKeyName(book.Header.Edition),
                       "LastViewedPage");
}

class Services : public ReaderSession {
protected:
    // Opens the whole reader, the way the program does; the script given so
    // far serves the boxes it shows while it starts.
    TLeafkit& Start(const TBookDescription& description, uint32_t loadMs = 0,
                    std::function<void()> whileLoading = {}) {
        auto source = std::make_unique<TSlowSource>();
        // The book loads while NewWindow creates the window, so the data, the delay and the hook
        // must all be in place before the source is handed over.
        source->Data = WriteBook(description);
        source->LoadMs = loadMs;
        source->WhileLoading = std::move(whileLoading);
        Reader = NewWindow<TLeafkit>(std::move(source), TReaderMode::Reading);
        Reader->Show();
        return *Reader;
    }

    // Call this before Start. Without the mark, Start shows the welcome box and waits for a key
    // that the script must supply.
    static void ReturningUser() { WriteSetting("Setup", "FirstLaunch", "True"); }

    // Notes the caption of each box shown from here on, then chooses Enter.
    void AnswerBox(std::vector<std::string>& captions) {
        // The step holds a reference, so the vector must outlive the run of the script. The newest
        // window is last in the list, which makes it the box, and the caption is read before the
        // Enter queued next closes it.
        hl::Call([&captions] { captions.push_back(hl::State(hl::Windows().back()).Caption); });
        hl::Key(plat::KeyEnter);
    }
};

// ---- Starting

TEST_F(Services, AFirstStartShowsTheInformationThenTheWelcomeThenTheReader) {
    std::vector<std::string> duringLoad, duringWelcome;
    bool readerHiddenDuringWelcome = false;
    std::string storedBeforeWelcomeEnds;
    // These steps are queued before Start because the welcome box runs its own loop inside Start;
    // a step queued afterwards would come too late to close it. The first window in the list is
    // the reader, created before the box.
    hl::Call([&] {
        duringWelcome = VisibleCaptions();
        readerHiddenDuringWelcome = !hl::State(hl::Windows().front()).Visible;
        storedBeforeWelcomeEnds = ReadSetting("Setup", "FirstLaunch");
    });
    hl::Key(plat::KeyEnter);  // "Continue"
    TLeafkit& reader = Start(NamedBook(3), 100, [&] { duringLoad = VisibleCaptions(); });
    // Only one caption is expected although the reader's window already exists at this moment: it
    // stays hidden while its book loads.
    EXPECT_EQ(duringLoad, std::vector<std::string>{"Information"});
    EXPECT_EQ(duringWelcome, std::vector<std::string>{"Congratulations!"});
    EXPECT_TRUE(readerHiddenDuringWelcome);
    EXPECT_EQ(storedBeforeWelcomeEnds, "True") << "stored before the box is shown";
    EXPECT_EQ(VisibleCaptions(), std::vector<std::string>{"Single - leafKit"});
    EXPECT_EQ(reader.Book->CurrentPage(), 0);
    EXPECT_EQ(hl::Windows().size(), 1u);

    // Closing the reader leaves the settings in place, so the second start finds the FirstLaunch
    // mark that the first one stored.
    Close();
    Start(NamedBook(3));  // a welcome now would wait for a key the script does not have
    EXPECT_EQ(VisibleCaptions(), std::vector<std::string>{"Single - leafKit"});
}

TEST_F(Services, TheInformationWindowStaysFifteenHundredMillisecondsAndNoLonger) {
    struct TCase {
        uint32_t LoadMs;
        uint32_t UpFor;
    };
    // The window stays for the longer of the load and 1500 ms. A load of 200 ms is followed by
    // 1300 ms of waiting, one of 3000 ms by none, and one of 0 ms by the full 1500 ms.
    for (const TCase& c : {TCase{200, 1500}, TCase{3000, 3000}, TCase{0, 1500}}) {
        SCOPED_TRACE(c.LoadMs);
        Restart();
        // The mark has to follow Restart, so that it is in the store that this case starts with.
        ReturningUser();
        uint32_t opened = 0;
        // The hook notes the time before the source moves the clock by LoadMs, so the difference
        // below covers both the load and the wait that follows it.
        Start(NamedBook(2), c.LoadMs, [&] { opened = hl::Now(); });
        EXPECT_EQ(hl::Now() - opened, c.UpFor);
        EXPECT_EQ(VisibleCaptions(), std::vector<std::string>{"Single - leafKit"});
        EXPECT_EQ(hl::Windows().size(), 1u) << "the information window is gone";
    }
}

TEST_F(Services, TheInformationWindowShowsTheBookWhileTheWaitLeavesTheReadersEventsQueued) {
    ReturningUser();
    hl::TShownImage shown;
    // The picture must be copied inside the hook, because the information window is gone by the
    // time Start returns.
    Start(NamedBook(2), 0, [&] { shown = hl::Shown(hl::Windows().back()); });
    ASSERT_EQ(shown.Width, 390);
    bool ink = false;
    // One pixel that is not white anywhere in this part of the panel is enough; the test does not
    // compare the text itself.
    for (int32_t y = 65; y < 110; ++y)
        for (int32_t x = 20; x < 200; ++x) ink |= shown.At(x, y) != 0xFFFFFF;
    EXPECT_TRUE(ink) << "the book information in the panel";
    // A handled tick would have stored the opening page, as the first tick does in the page turn
    // test. An empty value after the 1500 ms wait therefore shows that none was handled during it.
    EXPECT_EQ(StoredPage(NamedBook(2)), "") << "the reader's timer ticks waited for the reader's own loop";
}

TEST_F(Services, TheBookInformationHasThreeLines) {
    ReturningUser();
    TBookDescription book = NamedBook(2);
    // An empty edition keeps its label and its line in the text, and leaves the section ending in
    // the backslash after the title.
    book.Header.Edition = "";
    TLeafkit& reader = Start(book);
    EXPECT_EQ(reader.BookInfoText(), "A. Writer, Single\r\nPublisher: House\r\nEdition: ");
    EXPECT_EQ(reader.BookSection(), "Books\\Single\\");
}

// ---- The remembered page

TEST_F(Services, TheReaderOpensOnThePageItClosedOn) {
    ReturningUser();
    TLeafkit& reader = Start(NamedBook(20));
    // The test does not wait for a timer tick after this page change, so the 12 has to be in the
    // store once Close returns.
    reader.Book->GoToPage(12);
    Close();
    EXPECT_EQ(StoredPage(NamedBook(20)), "12");
    // The book is built anew, but its title and edition are the same, and these alone choose the
    // section the page is read from.
    EXPECT_EQ(Start(NamedBook(20)).Book->CurrentPage(), 12);
}

TEST_F(Services, AStoredPageThatIsNoPageOfTheBookOpensTheFirstSilently) {
    struct TCase {
        const char* Stored;
        int32_t Opens;
    };
    // With 50 pages, 999 lies past the end and -4 before the start, so both open page 0. Leading
    // digits count, so "7 pages" gives 7, while "seven" has none and gives 0. The last value does
    // not fit in 32 bits and must give 0, not some page left over from an overflow.
    for (const TCase& c : {TCase{"999", 0}, TCase{"-4", 0}, TCase{"7 pages", 7}, TCase{"seven", 0},
                           TCase{"99999999999", 0}}) {
        SCOPED_TRACE(c.Stored);
        Restart();
        ReturningUser();
        WriteSetting("Books\\Single\\First", "LastViewedPage", c.Stored);
        TLeafkit& reader = Start(NamedBook(50));  // "THE END" would wait for a key
        EXPECT_EQ(reader.Book->CurrentPage(), c.Opens);
        EXPECT_EQ(hl::Windows().size(), 1u);
    }
}

TEST_F(Services, APageTurnIsStoredWithinASecondAndAtMostOnceASecond) {
    ReturningUser();
    const TBookDescription book = NamedBook(10);
    TLeafkit& reader = Start(book);
    std::vector<std::string> stored;
    // Reads the store while the script runs, so each entry is what had been written by that moment
    // of virtual time.
    auto note = [&] { stored.push_back(StoredPage(book)); };
    // More than a second passes after the first write, so the page turn that follows may be stored
    // at the next tick. The turn after that comes too soon and is stored only after the wait of
    // 1000 ms, which gives 0, 1, 1, 2.
    hl::Wait(1100);
    hl::Call(note);  // the first tick stored the page opened on
    hl::Key(plat::KeyDown);
    hl::Wait(60);
    hl::Call(note);
    hl::Key(plat::KeyDown);
    hl::Wait(60);
    hl::Call(note);  // the last write was less than a second ago
    hl::Wait(1000);
    hl::Call(note);
    RunScript();
    EXPECT_EQ(stored, (std::vector<std::string>{"0", "1", "1", "2"}));
    EXPECT_EQ(reader.Book->CurrentPage(), 2);
}

// ---- Boxes over the reader

TEST_F(Services, AboutShowsTheCoverBehindTheBoxAndReturns) {
    ReturningUser();
    TLeafkit& reader = Start(NamedBook(10));
    // Taken while the reader still shows page 0; the picture behind the box is compared with it
    // later.
    const std::vector<uint32_t> cover = hl::Shown(reader.Handle).Pixels;
    reader.Book->GoToPage(7);
    const std::vector<uint32_t> seventh = hl::Shown(reader.Handle).Pixels;
    // If the two pages looked alike, the comparisons below would prove nothing.
    ASSERT_NE(cover, seventh);

    std::vector<std::string> captions;
    bool coverBehind = false;
    int32_t pageBehind = -1;
    // About returns only when its box is closed, so it is called from a script step. The box's own
    // loop serves the steps queued below while this one is still running, and the two checks after
    // the call run last, with page 7 back on the screen.
    hl::Call([&] {
        reader.About();
        EXPECT_EQ(reader.Book->CurrentPage(), 7);
        EXPECT_EQ(hl::Shown(reader.Handle).Pixels, seventh);
    });
    // Two seconds exceed the one second between writes, so a tick that took the cover for the page
    // being read would have stored 0 by now.
    hl::Wait(2000);  // the reader's timer runs behind the box
    hl::Call([&] {
        pageBehind = reader.Book->CurrentPage();
        coverBehind = hl::Shown(reader.Handle).Pixels == cover;
    });
    AnswerBox(captions);
    RunScript();
    EXPECT_EQ(pageBehind, 0);
    EXPECT_TRUE(coverBehind);
    EXPECT_EQ(captions, std::vector<std::string>{"Leafkit - About"});
    EXPECT_EQ(StoredPage(NamedBook(10)), "7") << "the cover behind the box is not the page being read";
    EXPECT_EQ(BoxOpen, 0);
}

TEST_F(Services, AboutOnTheCoverChangesNoPageAndADisabledAboutShowsNothing) {
    ReturningUser();
    TLeafkit& reader = Start(NamedBook(3));
    // The count is compared after the box closes. The reader is already on the cover, so About has
    // no other page to render before or after its box.
    const uint32_t presents = hl::State(reader.Handle).Presents;
    hl::Call([&] { EXPECT_EQ(VisibleCaptions().back(), "Leafkit - About"); });
    hl::Key(plat::KeyEnter);
    reader.About();
    EXPECT_EQ(reader.Book->CurrentPage(), 0);
    EXPECT_EQ(hl::State(reader.Handle).Presents - presents, 0u) << "nothing rendered again";

    Close();
    TBookDescription disabled = NamedBook(3);
    disabled.Header.AboutDisabled = 1;
    TLeafkit& again = Start(disabled);
    // Moves off the cover first, so that a switch to page 0 without a return would show in the
    // page number.
    again.Book->GoToPage(2);
    again.About();  // a box would wait for a key the script does not have
    EXPECT_EQ(again.Book->CurrentPage(), 2);
    EXPECT_EQ(hl::Windows().size(), 1u);
}

TEST_F(Services, PagingPastTheEndShowsTheEndOnceAndStaysOnTheLastPage) {
    ReturningUser();
    TLeafkit& reader = Start(NamedBook(4));
    reader.Book->GoToPage(3);
    std::vector<std::string> captions;
    // Set by hand to stand for a page corner held down with the mouse. If it were still set after
    // the box, the held corner would go on asking for the next page and bring up the box again.
    reader.Hold.ButtonHeld = true;
    hl::Key(plat::KeyDown);
    AnswerBox(captions);
    hl::Call([&] { EXPECT_FALSE(reader.Hold.ButtonHeld) << "a held corner asks no more"; });
    RunScript();
    EXPECT_EQ(captions, std::vector<std::string>{"THE END"});
    EXPECT_EQ(reader.Book->CurrentPage(), 3);
    EXPECT_EQ(hl::Windows().size(), 1u);
}

TEST_F(Services, TheVKeyShowsTheBuildDateIndentedOnASecondLine) {
    ReturningUser();
    TLeafkit& reader = Start(NamedBook(2));
    hl::TShownImage shown;
    std::string caption;
    hl::Key(KeyV);
    hl::Call([&] {
        shown = hl::Shown(hl::Windows().back());
        caption = hl::State(hl::Windows().back()).Caption;
    });
    hl::Key(plat::KeyEnter);  // "Okay" matches no key, yet Enter closes
    RunScript();
    EXPECT_EQ(caption, "Build date");
    EXPECT_EQ(hl::Windows().size(), 1u);
    ASSERT_EQ(shown.Width, 390);
    // Ink rows and the first inked column of each text line.
    const int32_t line = plat::FontMetrics(DefaultFont).Height;
    // Gives the leftmost inked column of one text line, or -1 for a blank line. The outer loop
    // goes over the columns, so the first hit is the leftmost whatever its height.
    auto firstInk = [&](int32_t top) {
        for (int32_t x = 20; x < 378; ++x)
            for (int32_t y = top; y < top + line; ++y)
                if (shown.At(x, y) != 0xFFFFFF) return x;
        return -1;
    };
    const int32_t first = firstInk(65), second = firstInk(65 + line);
    EXPECT_GE(first, 20);
    // Asks for more than one space instead of exactly two, because the blank margin inside the
    // first glyph of each line also shifts the first inked column.
    EXPECT_GT(second, first + plat::TextWidth(DefaultFont, " ")) << "indented by two spaces";
    EXPECT_EQ(firstInk(65 + 2 * line), -1) << "two lines only";
    EXPECT_STREQ(BuildDate, "10/02/2001, 01:23:15 PM");
    EXPECT_EQ(reader.Book->CurrentPage(), 0);
}

TEST_F(Services, TheProgramIconComesInBothSizes) {
    LoadAppIcon();
    ASSERT_EQ(AppIcon.size(), 2u);
    EXPECT_EQ(AppIcon[0].Width, 16);
    EXPECT_EQ(AppIcon[0].Height, 16);
    EXPECT_EQ(AppIcon[1].Width, 32);
    EXPECT_EQ(AppIcon[1].Height, 32);
    // AppIcon is a global, so it is emptied again for the tests that run after this one.
    AppIcon.clear();
}

// ---- Pages only, for tools

TEST_F(Services, APagesOnlyReaderReadsAndWritesNoSettingsAndShowsNoBox) {
    // A value planted in advance proves both halves: opening on page 0 shows it was not read, and
    // finding "2" at the end, after the reader was on page 3, shows it was not overwritten.
    WriteSetting("Books\\Single\\First", "LastViewedPage", "2");
    TLeafkit& reader = Open(NamedBook(4));
    EXPECT_EQ(reader.Book->CurrentPage(), 0);
    EXPECT_EQ(hl::Windows().size(), 1u) << "no information window";
    reader.Book->GoToPage(3);
    hl::Key(KeyV);
    // The reader is on the last of four pages, where this key would bring up "THE END" in the
    // reading mode.
    hl::Key(plat::KeyDown);
    hl::Wait(1500);
    RunScript();  // any box would have waited for a key
    reader.About();
    Close();
    EXPECT_EQ(ReadSetting("Books\\Single\\First", "LastViewedPage"), "2");
    EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "");
}

// ---- A book that cannot be opened

TEST_F(Services, ABookThatFailsAfterItsHeaderLeavesNoWindowAndStoresNothing) {
    std::vector<uint8_t> bytes = WriteBook(NamedBook(3));
    // Ten bytes are left after the header, so the header reads in full and the failure comes in
    // the body, after the information window is up and the hook has run.
    bytes.resize(size_t(TBookHeader::kSize) + 10);
    std::vector<std::string> duringLoad;
    auto source = std::make_unique<TSlowSource>();
    source->Data = bytes;
    source->WhileLoading = [&] { duringLoad = VisibleCaptions(); };
    EXPECT_THROW(NewWindow<TLeafkit>(std::move(source)), TBookError);
    EXPECT_EQ(duringLoad, std::vector<std::string>{"Information"});
    EXPECT_TRUE(hl::Windows().empty());
    // The failed start must not use up the welcome; the next start that succeeds still has to show
    // it.
    EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "");
}

TEST_F(Services, WhyABookCouldNotBeOpenedFitsTheBox) {
    const TBookError noBook("book source", 0, "there is no book");
    const TBookError damaged("images block", 12, "bad block");
    const std::bad_alloc noMemory;
    const std::runtime_error other("something else");
    const std::exception* failures[] = {&noBook, &damaged, &noMemory, &other};
    THelpWin* probe = ShowInfoWindow("", "");  // selects the box font into BoxImage
    const plat::TFontId font = plat::SelectedFont(*BoxImage.DC);
    for (const std::exception* failure : failures) {
        const std::string text = OpenFailureText(*failure);
        SCOPED_TRACE(text);
        EXPECT_EQ(text.rfind("The book could not be opened.\r\n", 0), 0u);
        size_t lines = 0;
        // Cuts the text at each line break and counts the pieces. The test is <=, so an empty line
        // after a final break counts too. For "AB\r\nC", start goes 0, 4, 7 and lines ends at 2.
        for (size_t start = 0; start <= text.size(); ++lines) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos) end = text.size();
            // Text starts at column 20 and must end by column 378, the same limits the build date
            // test scans between.
            EXPECT_LE(20 + plat::TextWidth(font, text.substr(start, end - start)), 378) << "within the panel";
            start = end + 2;
        }
        EXPECT_LE(lines, 3u) << "three lines fill the panel";
    }
    EXPECT_LE(20 + plat::TextWidth(font, "The book is damaged: its anchors block cannot be read."), 378);
    EXPECT_NE(OpenFailureText(noBook).find("book.bin"), std::string::npos);
    EXPECT_NE(OpenFailureText(damaged).find("images block"), std::string::npos);
    probe->Terminate();
    probe->Destroy();

    std::vector<std::string> captions;
    // The answer is queued first because ShowOpenFailure waits for its box to close, here without
    // a reader window behind it.
    AnswerBox(captions);
    ShowOpenFailure(damaged);
    EXPECT_EQ(captions, std::vector<std::string>{"Leafkit - Error"});
}

}  // namespace
}  // namespace reader_test
