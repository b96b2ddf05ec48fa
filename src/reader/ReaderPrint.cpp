// Printing: every page of the range the user chooses is made current and
// rendered as the window shows it (a pair of pages where the window shows a
// pair), enlarged by whole-number factors from the 96 dots per inch the page
// image is laid out for to the printer's resolution, and sent as a print job
// of its own at the top-left corner of the printable area.
#include <algorithm>
#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "book/paraclasses.h"
#include "dialogs/help.h"
#include "graphics/xifzoom.h"
#include "reader/ReaderClass.h"

namespace {

constexpr const char* PrintJobName = "Leafkit page";
constexpr const char* PrintedText = "Printing completed";
constexpr const char* NoPrinterText = "No printer is available.";
constexpr const char* NoPrinterCaption = "Leafkit - Print";
constexpr int32_t PageImageDpi = 96;

// The whole-number enlargement for a printer's dots per inch; a printer of
// fewer than 96 gets the page at its own size rather than an empty one.
int32_t ScaleFactor(int32_t printerDpi) { return std::max(printerDpi / PageImageDpi, 1); }

// Gives the printer back however printing ends.
class TPrinterGuard {
public:
    explicit TPrinterGuard(plat::TPrinterId printer) : Printer(printer) {}
    ~TPrinterGuard() { plat::ReleasePrinter(Printer); }
    TPrinterGuard(const TPrinterGuard&) = delete;
    TPrinterGuard& operator=(const TPrinterGuard&) = delete;

private:
    plat::TPrinterId Printer;
};

// The first failure of one page's print calls, which are otherwise ignored.
class TPageFailure {
public:
    bool Check(bool succeeded) {
        if (!succeeded) Note(plat::LastError());
        return succeeded;
    }
    void Note(const std::string& why) {
        if (Why.empty()) Why = why.empty() ? std::string("the print system refused it") : why;
    }
    void Report(int32_t page) const {
        if (!Why.empty()) std::cerr << "leafkit: page " << page << " was not printed: " << Why << '\n';
    }

private:
    std::string Why;
};

}  // namespace

void TLeafkit::Print() {
    if (Mode != TReaderMode::Reading || BoxOpen > 0) return;
    const int32_t current = Book->CurrentPage();
    const plat::TPrintRequest request{.Owner = Handle, .Start = {current, current}, .MinPage = 0, .MaxPage = PageCount() - 1};
    const plat::TPrintAnswer answer = plat::ChoosePrinter(request);
    if (answer.Choice == plat::TPrintChoice::NoPrinter) {
        std::cerr << "leafkit: no printer is available: " << plat::LastError() << '\n';
        ShowMessageBox(NoPrinterText, NoPrinterCaption, {"Ok"});
        return;
    }
    if (answer.Choice != plat::TPrintChoice::Confirmed) return;
    {
        TPrinterGuard release(answer.Printer);
        const int32_t saved = Book->CurrentPage();
        const int32_t from = std::max(answer.Range.From, request.MinPage);
        const int32_t to = std::min(answer.Range.To, request.MaxPage);
        for (int32_t page = from; page <= to; ++page) PrintPage(answer.Printer, page);
        Book->GoToPage(saved);
    }
    ProcessMessage();
    ShowMessageBox(PrintedText, "", {"Ok"});
}

void TLeafkit::PrintPage(plat::TPrinterId printer, int32_t page) {
    Book->GoToPage(page);
    Render();
    TPageFailure failure;
    if (failure.Check(plat::StartPrintJob(printer, PrintJobName))) {
        if (failure.Check(plat::StartPrintPage(printer))) {
            if (const std::string why = SendPageImage(printer); !why.empty()) failure.Note(why);
            failure.Check(plat::EndPrintPage(printer));
        }
        failure.Check(plat::EndPrintJob(printer));
    }
    failure.Report(page);
}

std::string TLeafkit::SendPageImage(plat::TPrinterId printer) {
    const plat::TPoint dpi = plat::PrinterResolution(printer);
    const int64_t width = int64_t(Surface->Width) * ScaleFactor(dpi.X);
    const int64_t height = int64_t(Surface->Height) * ScaleFactor(dpi.Y);
    try {
        const std::unique_ptr<TXif> scaled = ZoomImage(*Surface, SaturateToInt32(width), SaturateToInt32(height));
        scaled->DrawToDC(plat::PrinterContext(printer), 0, 0);
    } catch (const std::length_error&) {
        return "the page is too large at the printer's resolution";
    } catch (const std::bad_alloc&) {
        return "not enough memory for the page at the printer's resolution";
    }
    return {};
}
