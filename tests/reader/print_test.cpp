// Printing on the headless platform, whose printer records every job: the
// range offered, the pages printed and how they are enlarged, the page the
// reader ends on, and the boxes shown (or not) around it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/regstuff.h"
#include "dialogs/help.h"
#include "dialogs/printdialog.h"
#include "graphics/xifzoom.h"
#include "reader/reader_session.h"

namespace reader_test {
namespace {

constexpr const char* JobName = "Leafkit page";

// A copy of the window's page image.
using TPageImage = std::shared_ptr<TXif>;

// Zooming to the image's own size gives an equal copy. A copy is needed because the reader goes on
// to draw other pages, so a reference to its surface would not keep this one.
TPageImage PageImageOf(const TXif& image) { return ZoomImage(image, image.Width, image.Height); }

// Whether the printed image is the page image enlarged by ZoomImage fx times
// across and fy times down, pixel for pixel.
::testing::AssertionResult EnlargedFrom(const hl::TShownImage& printed, const TPageImage& page, int32_t fx, int32_t fy) {
    // The sizes are compared first, which keeps the pixel loop inside both images. A 300 x 200
    // page enlarged by 3 x 3 has to be 900 x 600.
    if (printed.Width != page->Width * fx || printed.Height != page->Height * fy)
        return ::testing::AssertionFailure() << "printed " << printed.Width << " x " << printed.Height << ", page "
                                             << page->Width << " x " << page->Height << " by " << fx << " x " << fy;
    // The expected picture comes from ZoomImage itself, so a mismatch points to the wrong page,
    // the wrong factors or something drawn over the page, not to how pixels are enlarged.
    const std::unique_ptr<TXif> expected = ZoomImage(*page, printed.Width, printed.Height);
    for (int32_t y = 0; y < printed.Height; ++y)
        for (int32_t x = 0; x < printed.Width; ++x)
            if ((printed.At(x, y) & 0xFFFFFF) != (expected->Row(y)[x] & 0xFFFFFF))
                return ::testing::AssertionFailure() << "differs at " << x << ", " << y;
    return ::testing::AssertionSuccess();
}

TBookDescription Printable(TBookDescription book) {
    book.Header.PrintEnabled = 1;
    return book;
}

// Print does not return until its boxes are closed, so a test queues the answers first
// (ConfirmPrint, AnswerBox, keys) and calls PrintNow last. An answer too few ends in a stall; one
// too many stays in the script for the next box.
class Printing : public ReaderSession {
protected:
    // The whole reader, as the program opens it, for a user who has seen the
    // welcome.
    TLeafkit& StartReader(const TBookDescription& book) {
        // Written before Open, so the setting is there when the window starts. The mode has to be
        // given as well: Open defaults to PagesOnly, which has no settings or boxes.
        WriteSetting("Setup", "FirstLaunch", "True");
        return Open(Printable(book), TReaderMode::Reading);
    }

    // The page image of each page as the window shows it; the window is left
    // on `back`.
    std::vector<TPageImage> PageImages(TLeafkit& reader, int32_t pages, int32_t back) {
        std::vector<TPageImage> images;
        for (int32_t page = 0; page < pages; ++page) {
            // GoToPage draws at once, so the surface can be copied without running the script. On
            // a spread the copies differ in width, because the cover is half as wide as a pair.
            reader.Book->GoToPage(page);
            images.push_back(PageImageOf(*reader.Surface));
        }
        reader.Book->GoToPage(back);
        return images;
    }

    // Notes the caption and the picture of the box shown next, then chooses
    // Enter.
    void AnswerBox() {
        // Queued, not run here: the lambda runs when the script reaches it, and by then the box is
        // open and the last in the window list. The Enter queued after it closes the box, so the
        // picture has to be taken first.
        hl::Call([this] {
            const plat::TWindowId box = hl::Windows().back();
            Boxes.push_back(hl::State(box).Caption);
            BoxPictures.push_back(hl::Shown(box).Pixels);
        });
        hl::Key(plat::KeyEnter);
    }

    // The picture of a message box of this text and caption with one "Ok".
    std::vector<uint32_t> MessageBoxPicture(const std::string& text, const std::string& caption) {
        std::vector<uint32_t> picture;
        // The capture and the Enter are queued before ShowMessageBox, which uses them up while it
        // waits; `picture` is therefore filled when it returns. Call this with an empty script, or
        // leftover entries go to this box. It adds nothing to Boxes.
        hl::Call([&] { picture = hl::Shown(hl::Windows().back()).Pixels; });
        hl::Key(plat::KeyEnter);
        ShowMessageBox(text, caption, {"Ok"});
        return picture;
    }

    // Prints with the script given so far, which must end every box.
    void PrintNow(TLeafkit& reader) {
        // TStall is thrown when a loop waits for input and the script is empty. Catching it turns
        // an unanswered box into a failed expectation and lets the rest of the test run.
        try {
            reader.Print();
        } catch (const plat::TStall&) {
            ADD_FAILURE() << "a box stayed open after the script ended";
        }
        EXPECT_EQ(BoxOpen, 0);
    }

    std::vector<std::string> Boxes;  // the captions of the boxes shown, in order
    std::vector<std::vector<uint32_t>> BoxPictures;
};

// ---- What is printed

TEST_F(Printing, ConfirmingUnchangedPrintsTheCurrentPageOnlyAndEndsBackOnIt) {
    TLeafkit& reader = StartReader(SinglePageBook(10));
    const std::vector<TPageImage> pages = PageImages(reader, 10, 5);
    const std::vector<uint32_t> shownBefore = hl::Shown(reader.Handle).Pixels;
    // No ConfirmPrint is queued, so the request is accepted with the range it offers. The one
    // answer is for the box after printing.
    AnswerBox();
    PrintNow(reader);

    ASSERT_EQ(hl::PrintRequests().size(), 1u);
    const plat::TPrintRequest request = hl::PrintRequests()[0];
    EXPECT_EQ(request.Owner, reader.Handle);
    // Page numbers in the request count from 0: the current page is offered as 5 to 5, and ten
    // pages allow 0 to 9.
    EXPECT_EQ(request.Start.From, 5);
    EXPECT_EQ(request.Start.To, 5);
    EXPECT_EQ(request.MinPage, 0);
    EXPECT_EQ(request.MaxPage, 9);

    const std::vector<hl::TPrintJob> jobs = hl::PrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].Name, JobName);
    EXPECT_TRUE(jobs[0].Ended);
    ASSERT_EQ(jobs[0].Pages.size(), 1u);
    ASSERT_EQ(jobs[0].Pages[0].Images.size(), 1u);
    const hl::TPrintedImage& printed = jobs[0].Pages[0].Images[0];
    EXPECT_EQ(printed.X, 0);
    EXPECT_EQ(printed.Y, 0);
    // 300 dots per inch hold 96 three whole times (3.125), so the 300 x 200 page prints at 900 x
    // 600.
    EXPECT_TRUE(EnlargedFrom(printed.Image, pages[5], 3, 3));

    EXPECT_EQ(Boxes, std::vector<std::string>{""}) << "\"Printing completed\" has the empty caption";
    EXPECT_EQ(BoxPictures.at(0), MessageBoxPicture("Printing completed", ""));
    EXPECT_EQ(reader.Book->CurrentPage(), 5);
    EXPECT_EQ(hl::Shown(reader.Handle).Pixels, shownBefore);
}

TEST_F(Printing, EachPageOfTheRangeIsAJobOfItsOwnShownWhileItPrints) {
    TLeafkit& reader = StartReader(SinglePageBook(4));
    // The window is left on page 3, outside the printed range 0 to 2, so ending on page 3 shows
    // that the reader went back and did not just stop on the last page printed.
    const std::vector<TPageImage> pages = PageImages(reader, 4, 3);
    hl::ConfirmPrint({0, 2});
    AnswerBox();
    PrintNow(reader);

    const std::vector<hl::TPrintJob> jobs = hl::PrintJobs();
    ASSERT_EQ(jobs.size(), 3u);
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(jobs[i].Name, JobName);
        EXPECT_EQ(jobs[i].Resolution.X, 300);
        EXPECT_EQ(jobs[i].Resolution.Y, 300);
        ASSERT_EQ(jobs[i].Pages.size(), 1u);
        ASSERT_EQ(jobs[i].Pages[0].Images.size(), 1u);
        // The job index serves as the page index because the range starts at 0.
        EXPECT_TRUE(EnlargedFrom(jobs[i].Pages[0].Images[0].Image, pages[i], 3, 3));
    }
    EXPECT_EQ(reader.Book->CurrentPage(), 3);
    EXPECT_EQ(Boxes, std::vector<std::string>{""});
}

TEST_F(Printing, TheScaleIsTheWholeNumberOfTimesNinetySixDotsPerInchGoIntoThePrinters) {
    struct TCase {
        int32_t DpiX, DpiY, Fx, Fy;
    };
    // Each axis is divided by 96 on its own and rounded down, but never below 1. So 720 gives 7
    // (7.5), 191 gives 1 (1.99), and both 72 and 0, which would give 0, are raised to 1.
    for (const TCase& c : {TCase{300, 600, 3, 6}, TCase{600, 600, 6, 6}, TCase{720, 720, 7, 7}, TCase{360, 360, 3, 3},
                           TCase{96, 191, 1, 1}, TCase{72, 300, 1, 3}, TCase{0, 0, 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.DpiX) + " x " + std::to_string(c.DpiY));
        // A fresh world for each case, so exactly one job is expected each time. The printer is
        // set after it, because Restart resets the platform.
        Restart();
        hl::SetPrinter(c.DpiX, c.DpiY);
        TLeafkit& reader = StartReader(SinglePageBook(2));
        const std::vector<TPageImage> pages = PageImages(reader, 2, 1);
        AnswerBox();
        PrintNow(reader);
        const std::vector<hl::TPrintJob> jobs = hl::PrintJobs();
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_TRUE(EnlargedFrom(jobs[0].Pages.at(0).Images.at(0).Image, pages[1], c.Fx, c.Fy));
        Close();
    }
}

TEST_F(Printing, ASpreadPrintsAsTheWindowShowsIt) {
    TLeafkit& reader = StartReader(SpreadBook(6));
    const std::vector<TPageImage> pages = PageImages(reader, 6, 0);
    ASSERT_EQ(pages[0]->Width, 300) << "the cover alone";
    ASSERT_EQ(pages[1]->Width, 600) << "pages 1 and 2";
    // One range and one answer are queued for each of the two PrintNow calls below. Each range has
    // two pages, which makes four jobs.
    hl::ConfirmPrint({0, 1});
    hl::ConfirmPrint({3, 4});
    AnswerBox();
    AnswerBox();
    PrintNow(reader);
    PrintNow(reader);

    const std::vector<hl::TPrintJob> jobs = hl::PrintJobs();
    ASSERT_EQ(jobs.size(), 4u);
    // Page 4 is printed as the picture GoToPage(4) gives, the pair (4, 5); it is not moved back to
    // 3, the left page of its pair, as a followed anchor would be.
    const int32_t shown[] = {0, 1, 3, 4};  // overlapping pairs: (3, 4), then (4, 5)
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(EnlargedFrom(jobs[i].Pages.at(0).Images.at(0).Image, pages[size_t(shown[i])], 3, 3));
    }
    EXPECT_EQ(reader.Book->CurrentPage(), 0);
    EXPECT_EQ(reader.Surface->Width, 300) << "back to the cover's width";
}

TEST_F(Printing, ThePrintControlPrintsThePageWithoutTheControlsOverIt) {
    TLeafkit& reader = StartReader(SinglePageBook(3));
    const std::vector<TPageImage> pages = PageImages(reader, 3, 2);
    hl::MoveMouseTo(reader.Handle, 5, 60);  // Print, below About
    hl::Wait(600);                          // the controls fade in
    hl::Click();
    AnswerBox();
    // The click has to reach the reader through its own loop, so the script is run here instead of
    // calling Print. The box opens inside that loop and takes the queued Enter.
    RunScript();
    const std::vector<hl::TPrintJob> jobs = hl::PrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    // pages[2] was copied before the mouse moved over the window, so a control drawn into the
    // print would show up as a difference.
    EXPECT_TRUE(EnlargedFrom(jobs[0].Pages.at(0).Images.at(0).Image, pages[2], 3, 3));
    EXPECT_EQ(Boxes, std::vector<std::string>{""});
}

// ---- Nothing printed

TEST_F(Printing, CancellingChangesNothingAndShowsNothing) {
    TLeafkit& reader = StartReader(SinglePageBook(10));
    reader.Book->GoToPage(4);
    const std::vector<uint32_t> shownBefore = hl::Shown(reader.Handle).Pixels;
    const uint32_t presents = hl::State(reader.Handle).Presents;
    hl::CancelPrint();
    // Called directly and not through PrintNow, so a stall would leave the test as an exception.
    reader.Print();  // a box would wait for a key the script does not have
    EXPECT_EQ(hl::PrintRequests().size(), 1u);
    EXPECT_TRUE(hl::PrintJobs().empty());
    EXPECT_EQ(reader.Book->CurrentPage(), 4);
    EXPECT_EQ(hl::State(reader.Handle).Presents, presents) << "nothing rendered";
    EXPECT_EQ(hl::Shown(reader.Handle).Pixels, shownBefore);
    EXPECT_EQ(hl::Windows().size(), 1u);
}

TEST_F(Printing, WithoutAPrinterOneBoxSaysSoAndNothingMoreHappens) {
    TLeafkit& reader = StartReader(SinglePageBook(5));
    reader.Book->GoToPage(2);
    hl::RemovePrinter();
    // The program's dialog is installed and has a printer to offer, so if it opened before the
    // box, its caption would come first in Boxes.
    plat::SetPrintDialog(ShowPrintDialog);
    hl::OfferPrinters({"never offered"});
    AnswerBox();
    ::testing::internal::CaptureStderr();
    PrintNow(reader);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    plat::SetPrintDialog(nullptr);
    EXPECT_EQ(Boxes, std::vector<std::string>{"Leafkit - Print"}) << "one box, and no dialog before it";
    EXPECT_EQ(BoxPictures.at(0), MessageBoxPicture("No printer is available.", "Leafkit - Print"));
    EXPECT_NE(errors.find("no printer is set up"), std::string::npos) << errors;
    EXPECT_TRUE(hl::PrintJobs().empty());
    EXPECT_EQ(reader.Book->CurrentPage(), 2);
}

TEST_F(Printing, ARefusedJobIsNamedOnStderrAndPrintingStillCompletes) {
    TLeafkit& reader = StartReader(SinglePageBook(5));
    hl::ConfirmPrint({1, 2});
    hl::RefusePrintJobs("the queue is paused");
    AnswerBox();
    ::testing::internal::CaptureStderr();
    PrintNow(reader);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Boxes, std::vector<std::string>{""});
    // Each page is a job of its own, so each refusal gives its own line, with the page counted
    // from 0. The refusals do not stop the range, and the closing box still appears.
    EXPECT_EQ(errors, "leafkit: page 1 was not printed: the queue is paused\n"
                      "leafkit: page 2 was not printed: the queue is paused\n");
    EXPECT_TRUE(hl::PrintJobs().empty());
    EXPECT_EQ(reader.Book->CurrentPage(), 0);
}

// ---- The program's own dialog

TEST_F(Printing, TheProgramsDialogChoosesThePrinterAndTheRange) {
    TLeafkit& reader = StartReader(SinglePageBook(10));
    reader.Book->GoToPage(5);
    plat::SetPrintDialog(ShowPrintDialog);
    hl::OfferPrinters({"office", "attic"});
    // AnswerBox would press Enter straight away, so the caption is noted by hand and the dialog's
    // keys follow. The later AnswerBox is for the closing box.
    hl::Call([this] { Boxes.push_back(hl::State(hl::Windows().back()).Caption); });
    hl::Key(plat::KeyUp);    // the printer
    hl::Key(plat::KeyRight);  // "attic"
    hl::Key(plat::KeyTab);
    hl::Key(plat::KeyTab);  // to page
    // Digit keys have consecutive codes, so this types 7. The first page keeps its offered value,
    // the current page 5, which makes the range 5 to 7.
    hl::Key(plat::Key0 + 7);
    hl::Key(plat::KeyEnter);
    AnswerBox();
    PrintNow(reader);
    // Taken out before the ASSERT below, which would leave the test early on failure with the
    // dialog still installed.
    plat::SetPrintDialog(nullptr);

    EXPECT_EQ(Boxes, (std::vector<std::string>{"Print", ""}));
    const std::vector<hl::TPrintJob> jobs = hl::PrintJobs();
    ASSERT_EQ(jobs.size(), 3u) << "pages 5 to 7";
    for (const hl::TPrintJob& job : jobs) EXPECT_EQ(job.Printer, "attic");
    EXPECT_EQ(reader.Book->CurrentPage(), 5);
}

TEST_F(Printing, EscapeInTheProgramsDialogPrintsNothing) {
    TLeafkit& reader = StartReader(SinglePageBook(3));
    plat::SetPrintDialog(ShowPrintDialog);
    hl::OfferPrinters({"office"});
    hl::Key(plat::KeyEscape);
    PrintNow(reader);  // a box after the dialog would wait for a key the script does not have
    plat::SetPrintDialog(nullptr);
    EXPECT_TRUE(hl::PrintJobs().empty());
    EXPECT_EQ(hl::Windows().size(), 1u);
}

}  // namespace
}  // namespace reader_test
