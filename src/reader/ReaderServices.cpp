// The services around reading: the information window while the book loads,
// the page remembered per book, the caption, the one-time welcome, About,
// "THE END" and the build date.
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/BookError.h"
#include "base/TextHelpers.h"
#include "base/regstuff.h"
#include "dialogs/help.h"
#include "graphics/embed.h"
#include "reader/ReaderClass.h"

namespace {

constexpr uint32_t InfoMinimumMs = 1500;
constexpr uint32_t PageWriteIntervalMs = 1000;
constexpr const char* LineBreak = "\r\n";

constexpr const char* SetupSection = "Setup";
constexpr const char* FirstLaunchValue = "FirstLaunch";
constexpr const char* FirstLaunchDone = "True";
constexpr const char* LastViewedPageValue = "LastViewedPage";

const std::string WelcomeMessage = std::string("Congratulations, this is your first Leafkit!") + LineBreak +
                                   "Move your mouse over the page to discover hidden buttons." + LineBreak +
                                   "This message will not appear again." + LineBreak + "Thank you.";

constexpr const char* BookSourceSection = "book source";

void CloseWindow(TWin* window) {
    window->Terminate();
    window->Destroy();
}

// Puts the page to return to in place while About shows the cover, and takes
// it away however the box ends.
class TCoverShown {
public:
    TCoverShown(int32_t& slot, int32_t page) : Slot(slot) { Slot = page; }
    ~TCoverShown() { Slot = -1; }
    TCoverShown(const TCoverShown&) = delete;
    TCoverShown& operator=(const TCoverShown&) = delete;

private:
    int32_t& Slot;
};

}  // namespace

// ---- Loading

void TLeafkit::OpenBook() {
    InfoWindow = nullptr;
    std::function<void()> onHeaderRead;
    if (Mode == TReaderMode::Reading) onHeaderRead = [this] { ShowInformation(); };
    try {
        LoadCheckedBook(onHeaderRead);
    } catch (...) {
        if (InfoWindow) CloseWindow(std::exchange(InfoWindow, nullptr));
        throw;
    }
    RestoreLastPage();
    SetCaption(Book->Header.Title + " - leafKit");
    CloseInfoWindow();
}

void TLeafkit::ShowInformation() {
    InfoWindow = ShowInfoWindow(BookInfoText(), "Information");
    InfoShownAt = plat::TickCount();
}

// The information window stays up for at least InfoMinimumMs; meanwhile only
// its own events are served, and the wait sleeps until one comes or the time is up.
void TLeafkit::CloseInfoWindow() {
    if (!InfoWindow) return;
    for (uint32_t shown = plat::TickCount() - InfoShownAt; shown < InfoMinimumMs;
         shown = plat::TickCount() - InfoShownAt)
        InfoWindow->WaitMessage(InfoMinimumMs - shown);
    CloseWindow(std::exchange(InfoWindow, nullptr));
}

// Before the book's callbacks are connected: the window is laid out and drawn
// for this page only, and a page past the end leaves the first page current.
void TLeafkit::RestoreLastPage() {
    if (Mode != TReaderMode::Reading) {
        if (OpeningPage > 0 && OpeningPage < int32_t(Book->Pages.size())) Book->GoToPage(OpeningPage);
        return;
    }
    StoredPage = ReadSetting(BookSection(), LastViewedPageValue);
    if (!StoredPage.empty()) Book->GoToPage(StrToInt(StoredPage));
}

std::string TLeafkit::BookSection() const {
    const TBookHeader& header = Book->Header;
    return "Books\\" + CleanKeyName(header.Title) + "\\" + CleanKeyName(header.Edition);
}

std::string TLeafkit::BookInfoText() const {
    const TBookHeader& header = Book->Header;
    return header.Author + ", " + header.Title + LineBreak + "Publisher: " + header.Publisher + LineBreak +
           "Edition: " + header.Edition;
}

// ---- Messages

// The welcome is the user's, not the book's: it is stored before it is shown,
// so it appears once even when the reader is ended while it is up.
void TLeafkit::FirstLaunch() {
    if (Mode != TReaderMode::Reading) return;
    if (ReadSetting(SetupSection, FirstLaunchValue) == FirstLaunchDone) return;
    WriteSetting(SetupSection, FirstLaunchValue, FirstLaunchDone);
    ShowMessageBox(WelcomeMessage, "Congratulations!", {"Continue"});
}

// The cover is shown behind the box without the controls, then the page comes
// back. Asked for while another box is open, it would only flash the cover.
void TLeafkit::About() {
    if (Mode != TReaderMode::Reading || Book->Header.AboutDisabled == 1 || BoxOpen > 0) return;
    const int32_t saved = Book->CurrentPage();
    {
        TCoverShown cover(AboutReturnPage, saved);
        ResetFade();
        Book->GoToPage(0);
        ShowMessageBox(BookInfoText(), "Leafkit - About", {"Ok"});
    }
    Book->GoToPage(saved);
}

void TLeafkit::TheEnd() {
    Hold.ButtonHeld = false;
    if (Mode != TReaderMode::Reading) return;
    ShowMessageBox("THE END", "THE END", {"Ok"});
}

void TLeafkit::ShowBuildDate() {
    if (Mode != TReaderMode::Reading) return;
    ShowMessageBox(std::string("Build date:") + LineBreak + "  " + BuildDate, "Build date", {"Okay"});
}

// ---- The remembered page

void TLeafkit::SaveLastPage() {
    if (Mode != TReaderMode::Reading || !Book) return;
    StorePage(Book->CurrentPage());
}

void TLeafkit::KeepPosition() {
    if (Mode != TReaderMode::Reading || !Book) return;
    if (IntToStr(PageToRemember()) == StoredPage) return;
    if (PageWrittenOnce && plat::TickCount() - LastPageWrite < PageWriteIntervalMs) return;
    StorePage(PageToRemember());
}

int32_t TLeafkit::PageToRemember() const { return AboutReturnPage >= 0 ? AboutReturnPage : Book->CurrentPage(); }

void TLeafkit::StorePage(int32_t page) {
    StoredPage = IntToStr(page);
    WriteSetting(BookSection(), LastViewedPageValue, StoredPage);
    LastPageWrite = plat::TickCount();
    PageWrittenOnce = true;
}

// ---- The program icon

void LoadAppIcon() {
    LoadProgramIcon();
    AppIcon = {ProgramIcon16Image.View(), ProgramIcon32Image.View()};
}

// ---- A book that cannot be opened

std::string OpenFailureText(const std::exception& error) {
    std::string reason = "The reason was written to the console.";
    if (const auto* bookError = dynamic_cast<const TBookError*>(&error)) {
        if (bookError->Where() != BookSourceSection)
            reason = "The book is damaged: its " + bookError->Where() + " cannot be read.";
        else if (plat::AttachedBook().empty())
            reason = std::string("No book is attached to the program, and there is") + LineBreak + "no " +
                     kBookFileName + " in the folder it was started from.";
        else
            reason = "The attached book is too large to be read.";
    } else if (dynamic_cast<const std::bad_alloc*>(&error)) {
        reason = "There is not enough memory to read it.";
    }
    return std::string("The book could not be opened.") + LineBreak + reason;
}

void ShowOpenFailure(const std::exception& error) {
    ShowMessageBox(OpenFailureText(error), "Leafkit - Error", {"Ok"});
}
