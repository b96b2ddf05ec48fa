// From a key press to the painted window: the page turn, its rendering (page
// decoding, text, page numbers) and the transfer to the window, or with the
// view prepared while the reader waited, the exchange and the transfer; a jump
// by the slider, which always draws; and one step of the controls' fade.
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
// Events a reader window queues while it opens, at most.
constexpr int kMostQueued = 64;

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

TLeafkit* OpenReader(const TBookDescription& book) {
    plat::Start(plat::TBackendKind::Headless);
    plat::headless::Reset();
    InitStdWin();
    LoadInterfaceImages();
    auto source = std::make_unique<TMemFile>();
    source->Data = WriteBook(book);
    TLeafkit* reader = NewWindow<TLeafkit>(std::move(source), TReaderMode::PagesOnly);
    reader->Show();
    return reader;
}

void CloseReader(benchmark::State& state, TLeafkit* reader, uint32_t presentsBefore) {
    const uint32_t presents = plat::headless::State(reader->Handle).Presents - presentsBefore;
    if (presents != state.iterations()) state.SkipWithError("an input did not paint the window");
    reader->Terminate();
    reader->Destroy();
}

// Down and Up in turn. Prepared: before each key the reader does what it does
// while it waits, outside the timing. Settled: with nothing queued, as in the
// running reader, it prepares both turns' views; else the events its opening
// queued cut that short after the next turn's.
void KeyToPaint(benchmark::State& state, bool spread, bool prepared, bool settled = false) {
    TLeafkit* reader = OpenReader(TextBook(spread));
    reader->Book->GoToPage(3);
    for (int taken = 0; settled && taken < kMostQueued && plat::EventPending(); ++taken) reader->ProcessMessage();
    if (settled && plat::EventPending()) state.SkipWithError("events stayed queued");
    const uint32_t presents = plat::headless::State(reader->Handle).Presents;
    const uint32_t preparedTurns = reader->PreparedTurns;
    bool forward = true;
    for (auto _ : state) {
        if (prepared) {
            state.PauseTiming();
            reader->Idle();
            state.ResumeTiming();
        }
        SendMessage(reader->Handle, WM_KEYDOWN, forward ? plat::KeyDown : plat::KeyUp);
        forward = !forward;
    }
    if (prepared && reader->PreparedTurns - preparedTurns != state.iterations())
        state.SkipWithError("a turn was not shown from its prepared view");
    CloseReader(state, reader, presents);
}

// Presses on the slider at two places in turn, far apart in the book.
void SliderJump(benchmark::State& state, bool spread) {
    TBookDescription book = TextBook(spread);
    const TPageDescription page = book.Pages.back();
    while (book.Pages.size() < 200) book.Pages.push_back(page);
    TLeafkit* reader = OpenReader(book);
    reader->Book->GoToPage(3);
    const TSliderRect track = reader->Slider.SliderRect;
    const int32_t x = (track.Left + track.Right) / 2;
    const int32_t rows[] = {track.Top + (track.Bottom - track.Top) / 4, track.Top + 3 * (track.Bottom - track.Top) / 4};
    const uint32_t presents = plat::headless::State(reader->Handle).Presents;
    size_t at = 0;
    for (auto _ : state) {
        const uint32_t position = uint32_t(rows[at] << 16 | x);
        SendMessage(reader->Handle, WM_LBUTTONDOWN, 0, position);
        state.PauseTiming();
        SendMessage(reader->Handle, WM_LBUTTONUP, 0, position);
        reader->Idle();
        state.ResumeTiming();
        at = 1 - at;
    }
    CloseReader(state, reader, presents);
}

// One step of the controls' fade: the timer tick that changes the opacity,
// composing the hovered corner's rectangle over the page and transferring the
// display to the window. 680 x 450, the corner hovered.
void BM_FadeStep(benchmark::State& state) {
    TBookDescription book = TextBook(false);
    book.Header.Width = 680;
    book.Header.Height = 450;
    book.Header.RightMargin = 40;
    TLeafkit* reader = OpenReader(book);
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

void BM_KeyToPaintSinglePage(benchmark::State& state) { KeyToPaint(state, false, false); }
void BM_KeyToPaintSpread(benchmark::State& state) { KeyToPaint(state, true, false); }
void BM_KeyToPaintPreparedSinglePage(benchmark::State& state) { KeyToPaint(state, false, true); }
void BM_KeyToPaintPreparedSpread(benchmark::State& state) { KeyToPaint(state, true, true); }
void BM_KeyToPaintSettledSinglePage(benchmark::State& state) { KeyToPaint(state, false, true, true); }
void BM_KeyToPaintSettledSpread(benchmark::State& state) { KeyToPaint(state, true, true, true); }
void BM_SliderJumpSinglePage(benchmark::State& state) { SliderJump(state, false); }
void BM_SliderJumpSpread(benchmark::State& state) { SliderJump(state, true); }

BENCHMARK(BM_KeyToPaintSinglePage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_KeyToPaintSpread)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_KeyToPaintPreparedSinglePage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_KeyToPaintPreparedSpread)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_KeyToPaintSettledSinglePage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_KeyToPaintSettledSpread)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SliderJumpSinglePage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SliderJumpSpread)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FadeStep)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
