// Printing through a real CUPS scheduler of the test's own (loopback only,
// every file in a temporary folder) whose one printer writes each job to a
// file: the reader prints two pages through the program's own dialog, and
// each job arrives with its name and the page's pixels as PWG raster at the
// printer's resolution (300 dots per inch, as the queue states none; then the
// 200 it is given). Then the scheduler refuses jobs, loses its printer and
// stops, and the reader says what the user has to know each time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/regstuff.h"
#include "dialogs/help.h"
#include "dialogs/printdialog.h"
#include "graphics/embed.h"
#include "graphics/xifzoom.h"
#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "reader/ReaderClass.h"
#include "reader/reader_session.h"
#include "support/mem_stream.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "tools/bookwriter.h"

namespace {

namespace hl = plat::headless;
namespace ts = test_support;

constexpr const char* PrinterName = "leafkit-test";
constexpr int32_t FallbackDpi = 300;  // the test queue states no resolution
constexpr auto JobPatience = std::chrono::seconds(30);

// ---- PWG raster, as far as the test reads it

constexpr size_t SyncBytes = 4, HeaderBytes = 1796;
constexpr size_t ResolutionAt = 276, WidthAt = 372, HeightAt = 376, BitsPerPixelAt = 388, BytesPerLineAt = 392;
constexpr uint8_t FillRestOfLine = 128;
constexpr int32_t RgbBytes = 3;

uint32_t BigEndian(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes.at(at)) << 24 | uint32_t(bytes.at(at + 1)) << 16 | uint32_t(bytes.at(at + 2)) << 8 |
           uint32_t(bytes.at(at + 3));
}

struct TPwgSheet {
    uint32_t DpiX = 0, DpiY = 0, BitsPerPixel = 0;
    int32_t Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;  // 0xRRGGBB, top-down
    uint32_t At(int32_t x, int32_t y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
};

// The pages of a PWG raster stream; throws on a stream it cannot read.
std::vector<TPwgSheet> ReadPwgRaster(const std::vector<uint8_t>& data) {
    if (data.size() < SyncBytes || std::string(data.begin(), data.begin() + SyncBytes) != "RaS2")
        throw std::runtime_error("not PWG raster");
    std::vector<TPwgSheet> pages;
    size_t at = SyncBytes;
    while (at < data.size()) {
        const std::vector<uint8_t> header(data.begin() + long(at), data.begin() + long(at + HeaderBytes));
        at += HeaderBytes;
        TPwgSheet page;
        page.DpiX = BigEndian(header, ResolutionAt);
        page.DpiY = BigEndian(header, ResolutionAt + 4);
        page.Width = int32_t(BigEndian(header, WidthAt));
        page.Height = int32_t(BigEndian(header, HeightAt));
        page.BitsPerPixel = BigEndian(header, BitsPerPixelAt);
        if (page.BitsPerPixel != 24 || BigEndian(header, BytesPerLineAt) != uint32_t(page.Width * RgbBytes))
            throw std::runtime_error("not 8-bit RGB");
        page.Pixels.reserve(size_t(page.Width) * size_t(page.Height));
        while (page.Pixels.size() < size_t(page.Width) * size_t(page.Height)) {
            const int32_t repeats = data.at(at++) + 1;
            std::vector<uint32_t> line;
            auto pixel = [&] {
                const uint32_t p = uint32_t(data.at(at)) << 16 | uint32_t(data.at(at + 1)) << 8 | data.at(at + 2);
                at += RgbBytes;
                return p;
            };
            while (int32_t(line.size()) < page.Width) {
                const uint8_t control = data.at(at++);
                if (control == FillRestOfLine) {
                    line.resize(size_t(page.Width), 0xFFFFFF);
                } else if (control < FillRestOfLine) {
                    line.insert(line.end(), size_t(control) + 1, pixel());
                } else {
                    for (int32_t i = 0; i < 257 - control; ++i) line.push_back(pixel());
                }
            }
            for (int32_t i = 0; i < repeats; ++i) page.Pixels.insert(page.Pixels.end(), line.begin(), line.end());
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

// ---- The scheduler

class TPrivateScheduler {
public:
    TPrivateScheduler() {
        const ts::TRun started = ts::RunShell("bash " + ts::Quoted(Script()) + " start " + ts::Quoted(Folder.Path.string()) +
                                              " \"$PPID\"");
        Server = started.Out.substr(0, started.Out.find('\n'));
        Why = started.Err;
    }
    ~TPrivateScheduler() { Stop(); }
    TPrivateScheduler(const TPrivateScheduler&) = delete;
    TPrivateScheduler& operator=(const TPrivateScheduler&) = delete;

    void Stop() { ts::RunShell("bash " + ts::Quoted(Script()) + " stop " + ts::Quoted(Folder.Path.string())); }
    ts::TRun Admin(const std::string& command) const { return ts::RunShell("CUPS_SERVER=" + Server + " " + command); }

    std::filesystem::path Job(int number, const char* what) const {
        return Folder.Path / "out" / ("job-" + std::to_string(number) + what);
    }

    // Where programs may run: a temporary folder may be mounted noexec.
    TTempDir Folder{ts::BuiltProgram("")};
    std::string Server, Why;

private:
    static std::string Script() {
        const char* source = std::getenv("LEAFKIT_SOURCE_DIR");
        return (std::filesystem::path(source ? source : ".") / "tests/cups/private_cupsd.sh").string();
    }
};

// Whether the sheet holds the page enlarged by ZoomImage at its top-left
// corner (the test queue states no margins) and nothing else.
::testing::AssertionResult HoldsPage(const TPwgSheet& sheet, const TXif& page, int32_t factor) {
    const std::unique_ptr<TXif> expected = ZoomImage(page, page.Width * factor, page.Height * factor);
    if (expected->Width > sheet.Width || expected->Height > sheet.Height)
        return ::testing::AssertionFailure() << "the page does not fit on a sheet of " << sheet.Width << " x " << sheet.Height;
    for (int32_t y = 0; y < sheet.Height; ++y)
        for (int32_t x = 0; x < sheet.Width; ++x) {
            const bool onPage = x < expected->Width && y < expected->Height;
            const uint32_t wanted = onPage ? expected->Row(y)[x] & 0xFFFFFF : 0xFFFFFF;
            if (sheet.At(x, y) != wanted)
                return ::testing::AssertionFailure() << "differs at " << x << ", " << y << (onPage ? " on the page" : " beside it");
        }
    return ::testing::AssertionSuccess();
}

class CupsPrinting : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Scheduler.Server.empty()) << Scheduler.Why;
        setenv("CUPS_SERVER", Scheduler.Server.c_str(), 1);
        ASSERT_TRUE(plat::Start(plat::TBackendKind::Headless));
        hl::Reset();
        hl::UsePrintService(&plat::SystemPrinting());
        plat::SetPrintDialog(ShowPrintDialog);
        InitStdWin();
        LoadInterfaceImages();
        WriteSetting("Setup", "FirstLaunch", "True");
        TBookDescription book = reader_test::SinglePageBook(3);
        book.Header.PrintEnabled = 1;
        Reader = NewWindow<TLeafkit>(MemorySource(WriteBook(book)), TReaderMode::Reading);
        Reader->Show();
    }

    void TearDown() override {
        Reader->Terminate();
        Reader->Destroy();
        plat::SetPrintDialog(nullptr);
        hl::UsePrintService(nullptr);
    }

    // Prints with the script given so far, noting the caption of every box and
    // what went to stderr.
    std::string PrintNow() {
        ::testing::internal::CaptureStderr();
        try {
            Reader->Print();
        } catch (const plat::TStall&) {
            ADD_FAILURE() << "a box stayed open after the script ended";
        }
        return ::testing::internal::GetCapturedStderr();
    }

    // Job `number` arrived, named as the reader names its jobs, holding one
    // sheet at `dpi` with the page on it enlarged by dpi div 96.
    void ExpectJob(int number, const TXif& page, int32_t dpi) {
        SCOPED_TRACE("job " + std::to_string(number));
        const std::filesystem::path title = Scheduler.Job(number, ".title");
        ASSERT_TRUE(ts::WaitUntil([&] { return std::filesystem::exists(title); }, JobPatience))
            << ts::ReadText(Scheduler.Folder.Path / "log/error_log");
        EXPECT_EQ(ts::ReadText(title), "Leafkit page");
        const std::vector<TPwgSheet> sheets = ReadPwgRaster(ReadFileBytes(Scheduler.Job(number, ".data").string()));
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0].DpiX, uint32_t(dpi));
        EXPECT_EQ(sheets[0].DpiY, uint32_t(dpi));
        EXPECT_TRUE(HoldsPage(sheets[0], page, dpi / 96));
    }

    void NoteBox() {
        hl::Call([this] { Boxes.push_back(hl::State(hl::Windows().back()).Caption); });
    }
    void AnswerBox() {
        NoteBox();
        hl::Key(plat::KeyEnter);
    }

    TPrivateScheduler Scheduler;
    TLeafkit* Reader = nullptr;
    std::vector<std::string> Boxes;
};

TEST_F(CupsPrinting, PagesArriveAsJobsAtThePrintersResolutionAndEveryFailureIsSaid) {
    std::vector<std::shared_ptr<TXif>> pages;
    for (int32_t page = 0; page < 3; ++page) {
        Reader->Book->GoToPage(page);
        pages.push_back(ZoomImage(*Reader->Surface, Reader->Surface->Width, Reader->Surface->Height));
    }
    Reader->Book->GoToPage(1);

    NoteBox();                // the dialog
    hl::Key(plat::KeyDown);   // the last page
    hl::Key(plat::Key0 + 2);  // 2
    hl::Key(plat::KeyEnter);
    AnswerBox();  // "Printing completed"
    std::string errors = PrintNow();
    EXPECT_EQ(errors, "");
    EXPECT_EQ(Boxes, (std::vector<std::string>{"Print", ""}));
    EXPECT_EQ(Reader->Book->CurrentPage(), 1);

    for (int job = 1; job <= 2; ++job) ExpectJob(job, *pages[size_t(job)], FallbackDpi);

    // The queue's own default resolution: 200 dots per inch enlarge twice.
    ASSERT_EQ(Scheduler.Admin(std::string("lpadmin -p ") + PrinterName + " -o printer-resolution-default=200dpi").Status, 0);
    Boxes.clear();
    AnswerBox();  // the dialog
    AnswerBox();  // "Printing completed"
    errors = PrintNow();
    EXPECT_EQ(errors, "");
    EXPECT_EQ(Boxes, (std::vector<std::string>{"Print", ""}));
    ExpectJob(3, *pages[1], 200);
    EXPECT_FALSE(std::filesystem::exists(Scheduler.Job(4, ".data")));

    // One test, as libcups keeps talking to the server it first talked to.
    Boxes.clear();
    ASSERT_EQ(Scheduler.Admin(std::string("cupsreject ") + PrinterName).Status, 0);
    AnswerBox();  // the dialog
    AnswerBox();  // "Printing completed"
    errors = PrintNow();
    EXPECT_EQ(Boxes, (std::vector<std::string>{"Print", ""}));
    EXPECT_EQ(errors, "leafkit: page 1 was not printed: printing on leafkit-test: the job was refused: "
                      "Destination \"leafkit-test\" is not accepting jobs.\n");

    Boxes.clear();
    ASSERT_EQ(Scheduler.Admin(std::string("lpadmin -x ") + PrinterName).Status, 0);
    AnswerBox();
    errors = PrintNow();
    EXPECT_EQ(Boxes, std::vector<std::string>{"Leafkit - Print"}) << "no dialog before it";
    EXPECT_NE(errors.find("leafkit: no printer is available: the print system has no printer set up"), std::string::npos)
        << errors;

    Boxes.clear();
    Scheduler.Stop();
    AnswerBox();
    errors = PrintNow();
    EXPECT_EQ(Boxes, std::vector<std::string>{"Leafkit - Print"});
    EXPECT_NE(errors.find("leafkit: no printer is available: the print system does not answer"), std::string::npos)
        << errors;
    EXPECT_FALSE(std::filesystem::exists(Scheduler.Job(4, ".data"))) << "the refused job";
}

}  // namespace
