/*
 * Turns the print calls of the front end into CUPS jobs. Choose loads the library, lists the
 * destinations, asks the dialog and stores a TPrinter under a new id, which the other calls look
 * up. The order is StartJob, then StartPage, PrintImage and EndPage for each page, then EndJob,
 * and finally Release; a call out of order returns false. Images gather in a TRasterPage and
 * travel only at EndPage, as raster rows that CUPS passes back through SendToPrinter. JobId,
 * Raster and Page in the TPrinter record how far a job has come.
 */
#include "platform/cups/cupsprinting.h"

#include <sys/types.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cups/rasterpage.h"

namespace plat {
namespace cups {
namespace {

constexpr const char* RasterFormat = "image/pwg-raster";
constexpr const char* RasterColours = "srgb_8";  // 8-bit red, green, blue
constexpr const char* OneSided = "one-sided";
constexpr const char* ResolutionAttribute = "printer-resolution";
// The media of a printer that states no default.
constexpr const char* FallbackMedia = "iso_a4_210x297mm";
constexpr char NotShown = '?';

// The destinations one listing gave; a chosen printer keeps them while it
// lives, as its destination is one of them.
class TDestinations {
public:
    // List has its null initialiser before this body runs, and GetDests then fills it with an
    // array that the destructor gives back.
    explicit TDestinations(const TCupsLibrary& cups) : Cups(cups) { Count = Cups.GetDests(CUPS_HTTP_DEFAULT, &List); }
    ~TDestinations() { Cups.FreeDests(Count, List); }
    // A copy would free the same list twice, so the object is shared through a shared_ptr instead.
    TDestinations(const TDestinations&) = delete;
    TDestinations& operator=(const TDestinations&) = delete;

    // The default destination first, the others in the order listed.
    std::vector<cups_dest_t*> Ordered() const {
        std::vector<cups_dest_t*> ordered;
        for (int i = 0; i < Count; ++i) ordered.push_back(&List[i]);
        // The partition is stable, so the default moves to the front without disturbing the rest:
        // a, b, c with c as default gives c, a, b.
        std::stable_partition(ordered.begin(), ordered.end(), [](const cups_dest_t* d) { return d->is_default != 0; });
        return ordered;
    }

private:
    const TCupsLibrary& Cups;
    cups_dest_t* List = nullptr;
    int Count = 0;
};

// "name" or "name/instance", in the program's characters: bytes outside
// printable ASCII are not shown as they are.
std::string ShownName(const cups_dest_t& dest) {
    // The result serves the dialog and error messages only; CUPS calls take the destination
    // itself. Replacement works byte by byte, so a two-byte UTF-8 letter becomes two question
    // marks.
    std::string name = dest.name ? dest.name : "";
    if (dest.instance) name += std::string("/") + dest.instance;
    for (char& c : name)
        if (uint8_t(c) < ' ' || uint8_t(c) > '~') c = NotShown;
    return name;
}

// IPP numbers its success codes below its error codes, so one comparison also accepts the OK
// variants, such as a job taken with some attributes substituted.
bool Succeeded(ipp_status_t status) { return status <= IPP_STATUS_OK_EVENTS_COMPLETE; }

// A chosen printer with its job, while one is open.
struct TPrinter {
    std::shared_ptr<TDestinations> Destinations;
    cups_dest_t* Dest = nullptr;
    cups_dinfo_t* Info = nullptr;  // owned; none when the printer could not be asked
    std::string Name;
    TPoint Dpi{FallbackDpi, FallbackDpi};
    cups_size_t Media{};
    bool HasMedia = false;

    // Kept beyond StartJob because the document, started with the first page, carries the same
    // title.
    std::string Title;
    int JobId = 0;  // 0: no job
    cups_raster_t* Raster = nullptr;  // the job's document, once a page started
    // Rebuilt for each page: it sets the size of the sheet and is written ahead of the rows.
    cups_page_header2_t Header{};
    // Holds a value only between StartPage and EndPage, which is how the other calls tell whether
    // a page is open.
    std::optional<TRasterPage> Page;
};

class TCupsPrinting final : public TPrintService {
public:
    explicit TCupsPrinting(std::string libraryFile) : LibraryFile(std::move(libraryFile)) {}
    // Release erases the entry it is given, so the loop ends; it also closes jobs still open.
    ~TCupsPrinting() override {
        while (!Printers.empty()) Release(Printers.begin()->first);
    }
    // An open raster stream holds this object's address as its callback context, so the object
    // must stay where it is.
    TCupsPrinting(const TCupsPrinting&) = delete;
    TCupsPrinting& operator=(const TCupsPrinting&) = delete;

    TPrintAnswer Choose(const TPrintRequest& request) override {
        std::string why;
        // The load result is cached by file name, so choosing again yields the same table and
        // printers chosen earlier keep working with it.
        Cups = LoadCups(LibraryFile, why);
        if (!Cups) return NoPrinter(why);
        auto destinations = std::make_shared<TDestinations>(*Cups);
        const std::vector<cups_dest_t*> ordered = destinations->Ordered();
        // An empty list has two meanings, told apart by the last error: OK or "not found" means
        // that no printer is set up, anything else that the scheduler could not be asked.
        if (ordered.empty())
            return NoPrinter(Cups->LastError() == IPP_STATUS_OK || Cups->LastError() == IPP_STATUS_ERROR_NOT_FOUND
                                 ? std::string("the print system has no printer set up")
                                 : std::string("the print system does not answer: ") + Cups->LastErrorString());
        std::vector<std::string> names;
        for (const cups_dest_t* dest : ordered) names.push_back(ShownName(*dest));
        const TPrintDialog dialog = front::PrintDialog();
        // Without a dialog the answer is an immediate yes: the request's starting range on entry
        // 0, which is the default destination if there is one.
        const TPrintDialogAnswer chosen = dialog ? dialog(request, names) : TPrintDialogAnswer{true, request.Start, 0};
        // The answer's printer is an index into names, which runs parallel to ordered; an index
        // past the end counts as a cancel.
        if (!chosen.Confirmed || chosen.Printer >= ordered.size())
            return TPrintAnswer{.Choice = TPrintChoice::Cancelled, .Range = {}, .Printer = 0};
        // Ids count up from 1, because 0 stands for no printer in the answers above.
        const TPrinterId id = NextPrinter++;
        Printers[id] = Open(destinations, ordered[chosen.Printer], names[chosen.Printer]);
        return TPrintAnswer{.Choice = TPrintChoice::Confirmed, .Range = chosen.Range, .Printer = id};
    }

    TPoint Resolution(TPrinterId printer) override {
        const TPrinter* p = Find(printer);
        return p ? p->Dpi : TPoint{};
    }

    bool StartJob(TPrinterId printer, std::string_view name) override {
        TPrinter* p = Find(printer);
        // One job at a time for each printer; a second StartJob fails without recording an error.
        if (!p || p->JobId) return false;
        if (!p->Info) return Refused(*p, "the printer cannot be reached");
        p->Title = std::string(name);
        const ipp_status_t status = Cups->CreateDestJob(CUPS_HTTP_DEFAULT, p->Dest, p->Info, &p->JobId, p->Title.c_str(), 0, nullptr);
        if (Succeeded(status) && p->JobId > 0) return true;
        // CreateDestJob writes through the pointer to JobId, so it is cleared on refusal; a
        // leftover value would make the job look open to the other calls.
        p->JobId = 0;
        return Refused(*p, "the job was refused");
    }

    bool StartPage(TPrinterId printer) override {
        TPrinter* p = Find(printer);
        if (!p || !p->JobId || p->Page) return false;
        // The document is opened by the first page rather than by StartJob, which lets FinishJob
        // recognise a job that never got a page.
        if (!p->Raster && !StartDocument(*p)) return false;
        if (!PageHeader(*p)) return Refused(*p, "the printer's media cannot be printed");
        // The header's sizes are unsigned while the sheet's are int32_t, so larger values are
        // capped instead of turning negative.
        p->Page.emplace(int32_t(std::min<unsigned>(p->Header.cupsWidth, INT32_MAX)),
                        int32_t(std::min<unsigned>(p->Header.cupsHeight, INT32_MAX)));
        return true;
    }

    // (0, 0) is the corner of the printable area, inside the media's margins.
    bool PrintImage(TPrinterId printer, int32_t x, int32_t y, const TPixelView& image) override {
        TPrinter* p = Find(printer);
        if (!p || !p->Page) return false;
        // With a left margin of 635 hundredths of a millimetre at 300 dots per inch, left is 635 *
        // 300 / 2540 = 75, so an image at x = 10 starts in column 85 of the sheet. Without known
        // media the origin is the corner of the sheet.
        const int64_t left = p->HasMedia ? DotsOf(p->Media.left, p->Dpi.X) : 0;
        const int64_t top = p->HasMedia ? DotsOf(p->Media.top, p->Dpi.Y) : 0;
        p->Page->Place(left + x, top + y, image);
        return true;
    }

    bool EndPage(TPrinterId printer) override {
        TPrinter* p = Find(printer);
        if (!p || !p->Page) return false;
        const bool written = WritePage(*p);
        // The page is dropped even when sending failed; otherwise EndJob would refuse and the job
        // could not be closed.
        p->Page.reset();
        return written || Refused(*p, "the page could not be sent");
    }

    bool EndJob(TPrinterId printer) override {
        TPrinter* p = Find(printer);
        if (!p || !p->JobId || p->Page) return false;
        return FinishJob(*p);
    }

    void Release(TPrinterId printer) override {
        auto found = Printers.find(printer);
        if (found == Printers.end()) return;
        TPrinter& p = found->second;
        // An unfinished page is discarded, and as its header and rows are sent only by EndPage,
        // none of it has reached the printer. Pages ended earlier are still completed as a job.
        if (p.JobId) {
            p.Page.reset();
            FinishJob(p);
        }
        // Info is a raw pointer that TPrinter does not free itself, so it has to go before the
        // entry is erased. The erase then drops this printer's share of the destination list.
        if (p.Info) Cups->FreeDestInfo(p.Info);
        Printers.erase(found);
    }

private:
    TPrintAnswer NoPrinter(const std::string& why) {
        front::Fail(why);
        return TPrintAnswer{.Choice = TPrintChoice::NoPrinter, .Range = {}, .Printer = 0};
    }

    // Says what failed, with the print system's reason when it gave one.
    bool Refused(const TPrinter& p, const std::string& what) {
        std::string why = "printing on " + p.Name + ": " + what;
        if (!Succeeded(Cups->LastError())) why += std::string(": ") + Cups->LastErrorString();
        front::Fail(why);
        return false;
    }

    TPrinter* Find(TPrinterId printer) {
        auto found = Printers.find(printer);
        return found == Printers.end() ? nullptr : &found->second;
    }

    TPrinter Open(std::shared_ptr<TDestinations> destinations, cups_dest_t* dest, const std::string& name) {
        TPrinter p;
        p.Destinations = std::move(destinations);
        p.Dest = dest;
        p.Name = name;
        p.Info = Cups->CopyDestInfo(CUPS_HTTP_DEFAULT, dest);
        // A printer that cannot be asked is still handed out, with the fallback resolution and no
        // media; StartJob is where it gets refused.
        if (!p.Info) return p;
        if (ipp_attribute_t* resolution = Cups->FindDestDefault(CUPS_HTTP_DEFAULT, dest, p.Info, ResolutionAttribute)) {
            int y = 0;
            ipp_res_t units = IPP_RES_PER_INCH;
            const int x = Cups->GetResolution(resolution, 0, &y, &units);
            const bool perCm = units == IPP_RES_PER_CM;
            // Both values must be positive, otherwise the fallback stays. A printer stating 118
            // dots per centimetre gets 300 dots per inch.
            if (x > 0 && y > 0) p.Dpi = TPoint{DotsPerInch(x, perCm), DotsPerInch(y, perCm)};
        }
        p.HasMedia = Cups->GetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, p.Info, CUPS_MEDIA_FLAGS_DEFAULT, &p.Media) != 0;
        return p;
    }

    // The job's one document holds all its pages.
    bool StartDocument(TPrinter& p) {
        // The closing 1 declares this the last document of the job. HTTP_STATUS_CONTINUE means
        // that the server is ready to take the data.
        const http_status_t status = Cups->StartDestDocument(CUPS_HTTP_DEFAULT, p.Dest, p.Info, p.JobId, p.Title.c_str(),
                                                             RasterFormat, 0, nullptr, 1);
        if (status != HTTP_STATUS_CONTINUE) return Refused(p, "the document was refused");
        p.Raster = Cups->OpenRaster(&TCupsPrinting::SendToPrinter, this, CUPS_RASTER_WRITE_PWG);
        return p.Raster || Refused(p, "the raster could not be started");
    }

    // CUPS calls this with the encoded raster bytes, and `self` is the pointer given to
    // OpenRaster. Returning -1 marks the write as failed, which surfaces in WritePage as a failed
    // header or a short row.
    static ssize_t SendToPrinter(void* self, unsigned char* bytes, size_t length) {
        const TCupsLibrary& cups = *static_cast<TCupsPrinting*>(self)->Cups;
        const http_status_t status = cups.WriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(bytes), length);
        return status == HTTP_STATUS_CONTINUE ? ssize_t(length) : -1;
    }

    bool PageHeader(TPrinter& p) {
        pwg_media_t* media = p.HasMedia ? Cups->MediaForSize(p.Media.width, p.Media.length) : nullptr;
        // Also reached when the printer's own media size finds no match.
        if (!media) media = Cups->MediaForName(FallbackMedia);
        p.Header = {};
        return media && Cups->InitRasterHeader(&p.Header, media, RasterColours, p.Dpi.X, p.Dpi.Y, OneSided, nullptr) != 0;
    }

    bool WritePage(TPrinter& p) {
        if (!Cups->WriteRasterHeader(p.Raster, &p.Header)) return false;
        std::vector<uint8_t> row(p.Header.cupsBytesPerLine);
        // The row length comes from the header and may exceed three bytes per dot, but a shorter
        // one could not hold the sheet's width and fails the page.
        if (row.size() < size_t(p.Page->Width()) * RgbBytes) return false;
        for (int32_t y = 0; y < p.Page->Height(); ++y) {
            p.Page->Row(y, row);
            if (Cups->WriteRasterPixels(p.Raster, row.data(), unsigned(row.size())) != row.size()) return false;
        }
        return true;
    }

    // A job without a document never prints: it is cancelled.
    bool FinishJob(TPrinter& p) {
        bool finished = false;
        if (p.Raster) {
            // The stream writes into the document, so it is closed before the document is
            // finished. The exchange leaves Raster null, and the printer's next job therefore
            // opens a document of its own.
            Cups->CloseRaster(std::exchange(p.Raster, nullptr));
            finished = Succeeded(Cups->FinishDestDocument(CUPS_HTTP_DEFAULT, p.Dest, p.Info));
            if (!finished) Refused(p, "the job did not complete");
        } else {
            Cups->CancelDestJob(CUPS_HTTP_DEFAULT, p.Dest, p.JobId);
            Refused(p, "the job had no page");
        }
        // Cleared on failure too, so the printer can take a new job afterwards.
        p.JobId = 0;
        return finished;
    }

    std::string LibraryFile;
    const TCupsLibrary* Cups = nullptr;
    std::map<TPrinterId, TPrinter> Printers;
    TPrinterId NextPrinter = 1;
};

}  // namespace

std::unique_ptr<TPrintService> CupsPrinting(const std::string& libraryFile) {
    return std::make_unique<TCupsPrinting>(libraryFile);
}

}  // namespace cups

TPrintService& SystemPrinting() {
    // The service is released from its unique_ptr and never deleted, so its destructor makes no
    // CUPS calls while the process exits.
    static TPrintService& service = *cups::CupsPrinting().release();
    return service;
}

}  // namespace plat
