// From a key press to the painted window: the page turn, its rendering (page
// decoding, text, page numbers) and the transfer to the window; and one step of
// the controls' fade.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "base/MyClasses.h"
#include "graphics/embed.h"
#include "platform/headless/headless.h"
#include "reader/ReaderClass.h"
#include "reader/StdWin.h"
#include "tools/bookwriter.h"

namespace {

constexpr uint16_t TextStyle = 5;

// Full pages of justified text: 22 lines of about 60 characters per page.
TBookDescription TextBook(bool spread) {
    TBookDescription book;
    book.Header.Title = "Bench";
    book.Header.Width = spread ? 1000 : 500;
    book.Header.Height = 640;
    book.Header.LeftMargin = 40;
    book.Header.RightMargin = spread ? 540 : 40;
    book.Header.TopMargin = 40;
    book.Header.BottomMargin = 60;
    book.Header.BackgroundImage = -1;
    book.Header.FirstPairedPage = 1;
    book.Header.FoldLine = 1;
    book.Styles = {{"Times New Roman", 0, 11, 0, 1, ""}};
    const std::string text = "The quick brown fox jumps over the lazy dog, and then it rests. ";
    for (int p = 0; p < 12; ++p) {
        TPageDescription page;
        for (int l = 0; l < 22; ++l) {
            TLineDescription line;
            line.Height = 24;
            line.Ascent = 18;
            line.Descent = 6;
            line.Alignment = 3;
            line.Items = TextItems(text, TextStyle);
            page.Lines.push_back(line);
        }
        book.Pages.push_back(page);
    }
    return book;
}

void KeyToPaint(benchmark::State& state, bool spread) {
    plat::Start(plat::TBackendKind::Headless);
    plat::headless::Reset();
    InitStdWin();
    LoadInterfaceImages();
    auto source = std::make_unique<TMemFile>();
    source->Data = WriteBook(TextBook(spread));
    TLeafkit* reader = NewWindow<TLeafkit>(std::move(source), TReaderMode::PagesOnly);
    reader->Show();
    reader->Book->GoToPage(3);
    uint32_t presents = plat::headless::State(reader->Handle).Presents;
    bool forward = true;
    for (auto _ : state) {
        SendMessage(reader->Handle, WM_KEYDOWN, forward ? plat::KeyDown : plat::KeyUp);
        forward = !forward;
    }
    presents = plat::headless::State(reader->Handle).Presents - presents;
    if (presents != state.iterations()) state.SkipWithError("a key press did not paint the window");
    reader->Terminate();
    reader->Destroy();
}

// One step of the controls' fade: the timer tick that changes the opacity,
// composing the hovered corner's rectangle over the page and transferring the
// display to the window. 680 x 450, the corner hovered.
void BM_FadeStep(benchmark::State& state) {
    plat::Start(plat::TBackendKind::Headless);
    plat::headless::Reset();
    InitStdWin();
    LoadInterfaceImages();
    TBookDescription book = TextBook(false);
    book.Header.Width = 680;
    book.Header.Height = 450;
    book.Header.RightMargin = 40;
    auto source = std::make_unique<TMemFile>();
    source->Data = WriteBook(book);
    TLeafkit* reader = NewWindow<TLeafkit>(std::move(source), TReaderMode::PagesOnly);
    reader->Show();
    reader->Book->GoToPage(3);
    const plat::TRect rect = plat::headless::State(reader->Handle).Rect;
    plat::headless::MoveMouse(rect.Right - 10, rect.Bottom - 10);
    plat::headless::ClearScript();
    SendMessage(reader->Handle, WM_MOUSEMOVE, 0, uint32_t(440 << 16 | 670));
    if (reader->Fade.HoverGroup != 2) state.SkipWithError("the corner is not hovered");
    uint32_t presents = plat::headless::State(reader->Handle).Presents;
    bool early = true;
    for (auto _ : state) {
        // Two steps of the fade-in in turn, so the opacity changes every time.
        reader->Fade.FadeCount = early ? -6 : -5;
        early = !early;
        SendMessage(reader->Handle, WM_TIMER, 1);
    }
    presents = plat::headless::State(reader->Handle).Presents - presents;
    if (presents != state.iterations()) state.SkipWithError("a fade step did not paint the window");
    reader->Terminate();
    reader->Destroy();
}

void BM_KeyToPaintSinglePage(benchmark::State& state) { KeyToPaint(state, false); }
void BM_KeyToPaintSpread(benchmark::State& state) { KeyToPaint(state, true); }

BENCHMARK(BM_KeyToPaintSinglePage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_KeyToPaintSpread)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FadeStep)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
