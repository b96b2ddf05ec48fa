// Text speed on a reader page: 680 x 450 pixels, 25 lines of 144 characters
// (3600 glyphs) at the default 13-pixel Arial, drawn from the glyph cache.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/text/text.h"

namespace {

// Times drawing a page of text, measuring one line's width and creating a font, under Google
// Benchmark. DrawPage serves both page benchmarks: it draws every line once up front, then
// switches the glyph cache as asked for the timed loop. That switch is shared state, so it is
// turned back on afterwards for whatever runs next.
constexpr int32_t PageWidth = 680, PageHeight = 450, Lines = 25, LineLength = 144;

std::string LineOfText(int line) {
    const std::string words = "The quick brown fox jumps over the lazy dog, \x93quoted\x94 caf\xE9 \x80 12345. ";
    std::string text;
    for (int i = 0; int(text.size()) < LineLength; ++i) text += words[size_t(i + line * 7) % words.size()];
    return text;
}

void DrawPage(benchmark::State& state, bool cached) {
    plat::TPixelBuffer page = plat::CreatePixelBuffer(PageWidth, PageHeight);
    std::memset(page.View.Pixels, 0xFF, size_t(PageWidth) * PageHeight * 4);
    const plat::TDeviceContext dc = page.Context;
    plat::TFontId font = plat::CreateFont({"Arial", -13, 400});
    plat::SelectFont(dc, font);
    std::vector<std::string> lines;
    for (int i = 0; i < Lines; ++i) lines.push_back(LineOfText(i));
    for (const std::string& line : lines) plat::DrawText(dc, 0, 0, line);  // fills the cache
    plat::text::SetGlyphCacheEnabled(cached);
    for (auto _ : state) {
        // Rows 18 pixels apart fill the page exactly: 25 x 18 = 450.
        for (int i = 0; i < Lines; ++i) plat::DrawText(dc, 0, i * 18, lines[size_t(i)]);
        benchmark::DoNotOptimize(page.View.Pixels);
    }
    plat::text::SetGlyphCacheEnabled(true);
    // The rate multiplies the 3600 glyphs of one pass by the iterations and divides by the time.
    state.counters["glyphs/s"] = benchmark::Counter(double(Lines * LineLength), benchmark::Counter::kIsIterationInvariantRate);
    plat::DeleteFont(font);
    plat::DeletePixelBuffer(page);
}

void BM_DrawCachedPage(benchmark::State& state) { DrawPage(state, true); }
BENCHMARK(BM_DrawCachedPage)->Unit(benchmark::kMillisecond);

// For comparison: every glyph rendered afresh.
void BM_DrawUncachedPage(benchmark::State& state) { DrawPage(state, false); }
BENCHMARK(BM_DrawUncachedPage)->Unit(benchmark::kMillisecond);

void BM_MeasureText(benchmark::State& state) {
    plat::TFontId font = plat::CreateFont({"Arial", -13, 400});
    std::string line = LineOfText(0);
    for (auto _ : state) benchmark::DoNotOptimize(plat::TextWidth(font, line));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(line.size()));
    // kInvert turns characters per second into time per character.
    state.counters["ns/char"] = benchmark::Counter(double(line.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    plat::DeleteFont(font);
}
BENCHMARK(BM_MeasureText);

void BM_CreateFontAgain(benchmark::State& state) {
    // Deletion is inside the loop, so its cost counts too and no fonts pile up.
    for (auto _ : state) plat::DeleteFont(plat::CreateFont({"Times New Roman", -16, 700, true}));
}
BENCHMARK(BM_CreateFontAgain);

}  // namespace
