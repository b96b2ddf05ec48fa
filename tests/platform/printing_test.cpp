// The printing service as the headless backend fills it: the printer and
// range choice scripted by the test, and every job recorded.
#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

namespace hl = plat::headless;
using plat::TPrintChoice;

// Pages count from 0, so a page count of 10 gives the limits 0 to 9. The offered range is the
// single page given, for example 5 to 5.
plat::TPrintRequest RequestFrom(int32_t page, int32_t pages) {
    return plat::TPrintRequest{.Owner = 0, .Start = {page, page}, .MinPage = 0, .MaxPage = pages - 1};
}

TEST(Printing, TheChoiceIsAnsweredAsScriptedAndEachRequestIsKept) {
    hl::Reset();
    // The scripted answers queue up, and each ChoosePrinter call takes the next one in the order
    // they were added here.
    hl::ConfirmPrint({0, 2});
    hl::CancelPrint();
    const plat::TPrintAnswer confirmed = plat::ChoosePrinter(RequestFrom(5, 10));
    EXPECT_EQ(confirmed.Choice, TPrintChoice::Confirmed);
    EXPECT_EQ(confirmed.Range.From, 0);
    EXPECT_EQ(confirmed.Range.To, 2);
    EXPECT_NE(confirmed.Printer, 0u);
    const plat::TPrintAnswer cancelled = plat::ChoosePrinter(RequestFrom(5, 10));
    EXPECT_EQ(cancelled.Choice, TPrintChoice::Cancelled);
    EXPECT_EQ(cancelled.Printer, 0u);
    const plat::TPrintAnswer unchanged = plat::ChoosePrinter(RequestFrom(7, 10));
    EXPECT_EQ(unchanged.Choice, TPrintChoice::Confirmed) << "once the script is used up, confirmed as offered";
    EXPECT_EQ(unchanged.Range.From, 7);
    EXPECT_EQ(unchanged.Range.To, 7);

    // The script is already used up, so this answer comes from the missing printer alone.
    hl::RemovePrinter();
    EXPECT_EQ(plat::ChoosePrinter(RequestFrom(7, 10)).Choice, TPrintChoice::NoPrinter) << "not the same as a cancel";

    // Requests are kept whatever the answer was: the confirmed, the cancelled, the unscripted and
    // the printerless one make four, in call order.
    const std::vector<plat::TPrintRequest> asked = hl::PrintRequests();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].Start.From, 5);
    EXPECT_EQ(asked[0].MaxPage, 9);
    EXPECT_EQ(asked[3].Start.To, 7);
    hl::Reset();
    EXPECT_TRUE(hl::PrintRequests().empty());
    EXPECT_EQ(plat::ChoosePrinter(RequestFrom(0, 1)).Choice, TPrintChoice::Confirmed) << "a printer again after Reset";
}

TEST(Printing, AJobRecordsItsNameResolutionPagesAndImages) {
    hl::Reset();
    // Different values for X and Y make a swap of the two visible, both in PrinterResolution and
    // in the recorded job.
    hl::SetPrinter(300, 600);
    const plat::TPrintAnswer answer = plat::ChoosePrinter(RequestFrom(0, 3));
    const plat::TPrinterId printer = answer.Printer;
    EXPECT_EQ(plat::PrinterResolution(printer).X, 300);
    EXPECT_EQ(plat::PrinterResolution(printer).Y, 600);

    // Four different colours tell every corner apart. The first two values are the lower row, so
    // the top left pixel is the third value, 0x00FF0000, and the bottom right one the second,
    // 0x0000FF00.
    std::vector<uint32_t> pixels = {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00FFFFFF};  // bottom-up: lower row first
    const plat::TPixelView image{reinterpret_cast<uint8_t*>(pixels.data()), 2, 2, 0};
    const plat::TDeviceContext dc = plat::PrinterContext(printer);
    EXPECT_EQ(plat::PrinterContext(printer), dc) << "one context per printer";
    // Calls must nest as job, then page, then copies. A call out of turn returns false and leaves
    // the state usable, since the valid calls that follow still succeed and only one job and one
    // page are recorded.
    EXPECT_FALSE(plat::StartPrintPage(printer)) << "no page outside a job";
    ASSERT_TRUE(plat::StartPrintJob(printer, "Leafkit page"));
    EXPECT_FALSE(plat::StartPrintJob(printer, "again")) << "one job at a time";
    ASSERT_TRUE(plat::StartPrintPage(printer));
    plat::CopyToContext(dc, 0, 0, image);
    // Each copy is recorded as an image of its own with its position, not merged into one page
    // bitmap, so the page ends up with two.
    plat::CopyToContext(dc, 40, 50, image);
    ASSERT_TRUE(plat::EndPrintPage(printer));
    // The page is already closed, so a second end is refused.
    EXPECT_FALSE(plat::EndPrintPage(printer));
    ASSERT_TRUE(plat::EndPrintJob(printer));
    plat::ReleasePrinter(printer);
    EXPECT_NE(plat::PrinterContext(printer), dc) << "the context went with the printer";

    // The record of a job outlives its printer, which has been released by now.
    const std::vector<hl::TPrintJob> jobs = hl::PrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].Name, "Leafkit page");
    EXPECT_EQ(jobs[0].Resolution.X, 300);
    EXPECT_EQ(jobs[0].Resolution.Y, 600);
    EXPECT_TRUE(jobs[0].Ended);
    ASSERT_EQ(jobs[0].Pages.size(), 1u);
    ASSERT_EQ(jobs[0].Pages[0].Images.size(), 2u);
    const hl::TPrintedImage& second = jobs[0].Pages[0].Images[1];
    EXPECT_EQ(second.X, 40);
    EXPECT_EQ(second.Y, 50);
    ASSERT_EQ(second.Image.Width, 2);
    EXPECT_EQ(second.Image.At(0, 0), 0x00FF0000u) << "recorded top-down";
    EXPECT_EQ(second.Image.At(1, 1), 0x0000FF00u);
}

// 0 is the printer id that a cancelled choice carries, so this is what a caller meets if it goes
// on after a cancel: a refused job, context 0, resolution 0 and no recorded job.
TEST(Printing, WithoutAPrinterNothingIsPrinted) {
    hl::Reset();
    EXPECT_FALSE(plat::StartPrintJob(0, "Leafkit page"));
    EXPECT_EQ(plat::PrinterContext(0).Id, 0u);
    EXPECT_EQ(plat::PrinterResolution(0).X, 0);
    EXPECT_TRUE(hl::PrintJobs().empty());
}

}  // namespace
