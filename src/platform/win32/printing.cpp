// The print dialog (PrintDlgA with PD_RETURNDC | PD_NOSELECTION, the range
// starting on the current page, page numbers as the reader counts them) and
// one job per page on the printer's context: StartDocA with the document
// name, StartPage, the image copied with BitBlt, EndPage, EndDoc.
#include "platform/win32/printing.h"

#include <algorithm>
#include <map>
#include <string>

#include <cderr.h>
#include <commdlg.h>
#include <winspool.h>

#include "platform/win32/gdi/gdi.h"

namespace plat::win32 {
namespace {

// PD_RETURNDC | PD_NOSELECTION (0x104), and no warning of the system's own
// when no printer is set up: the reader says so in its own box.
constexpr DWORD DialogFlags = PD_RETURNDC | PD_NOSELECTION | PD_NOWARNING;

WORD PageNumber(int32_t page) { return WORD(std::clamp<int32_t>(page, 0, 0xFFFF)); }

// Asked before the dialog, which some systems open with no printer to offer.
bool AnyPrinterSetUp() {
    DWORD needed = 0, returned = 0;
    EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &returned);
    return needed > 0;
}

void FreeGlobal(HGLOBAL memory) {
    if (memory) GlobalFree(memory);
}

class TWindowsPrinting final : public TPrintService {
public:
    explicit TWindowsPrinting(std::function<HWND(TWindowId)> windowOf) : WindowOf(std::move(windowOf)) {}

    // No printer set up is told from a cancel by the dialog's own error.
    TPrintAnswer Choose(const TPrintRequest& request) override {
        if (!AnyPrinterSetUp()) return NoPrinter();
        PRINTDLGA dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = request.Owner ? WindowOf(request.Owner) : nullptr;
        dialog.Flags = DialogFlags;
        dialog.nFromPage = PageNumber(request.Start.From);
        dialog.nToPage = PageNumber(request.Start.To);
        dialog.nMinPage = PageNumber(request.MinPage);
        dialog.nMaxPage = PageNumber(request.MaxPage);
        dialog.nCopies = 1;
        const BOOL confirmed = PrintDlgA(&dialog);
        FreeGlobal(dialog.hDevMode);
        FreeGlobal(dialog.hDevNames);
        if (!confirmed) {
            const DWORD error = CommDlgExtendedError();
            if (error == PDERR_NODEFAULTPRN || error == PDERR_PRINTERNOTFOUND) return NoPrinter();
            if (error != 0) front::Fail("the print dialog failed (error " + std::to_string(error) + ")");
            return TPrintAnswer{.Choice = TPrintChoice::Cancelled, .Range = {}, .Printer = 0};
        }
        if (!dialog.hDC) {
            front::Fail("the print dialog gave no printer context");
            return TPrintAnswer{.Choice = TPrintChoice::Cancelled, .Range = {}, .Printer = 0};
        }
        const TPrinterId id = NextId++;
        Printers[id] = dialog.hDC;
        return TPrintAnswer{.Choice = TPrintChoice::Confirmed, .Range = {dialog.nFromPage, dialog.nToPage}, .Printer = id};
    }

    TPoint Resolution(TPrinterId printer) override {
        HDC dc = Find(printer);
        return dc ? TPoint{GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY)} : TPoint{};
    }

    bool StartJob(TPrinterId printer, std::string_view name) override {
        HDC dc = Find(printer);
        const std::string documentName(name);
        DOCINFOA document{};
        document.cbSize = sizeof document;
        document.lpszDocName = documentName.c_str();
        return dc && StartDocA(dc, &document) > 0;
    }

    bool StartPage(TPrinterId printer) override {
        HDC dc = Find(printer);
        return dc && ::StartPage(dc) > 0;
    }

    bool PrintImage(TPrinterId printer, int32_t x, int32_t y, const TPixelView& image) override {
        HDC dc = Find(printer);
        if (!dc) return false;
        gdi::CopyToDevice(dc, x, y, image);
        return true;
    }

    bool EndPage(TPrinterId printer) override {
        HDC dc = Find(printer);
        return dc && ::EndPage(dc) > 0;
    }

    bool EndJob(TPrinterId printer) override {
        HDC dc = Find(printer);
        return dc && EndDoc(dc) > 0;
    }

    void Release(TPrinterId printer) override {
        auto it = Printers.find(printer);
        if (it == Printers.end()) return;
        DeleteDC(it->second);
        Printers.erase(it);
    }

private:
    static TPrintAnswer NoPrinter() {
        front::Fail("no printer is set up");
        return TPrintAnswer{.Choice = TPrintChoice::NoPrinter, .Range = {}, .Printer = 0};
    }

    HDC Find(TPrinterId printer) const {
        auto it = Printers.find(printer);
        return it == Printers.end() ? nullptr : it->second;
    }

    std::function<HWND(TWindowId)> WindowOf;
    std::map<TPrinterId, HDC> Printers;
    TPrinterId NextId = 1;
};

}  // namespace

std::unique_ptr<TPrintService> WindowsPrinting(std::function<HWND(TWindowId)> windowOf) {
    return std::make_unique<TWindowsPrinting>(std::move(windowOf));
}

}  // namespace plat::win32
