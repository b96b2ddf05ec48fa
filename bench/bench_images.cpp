// Row operations over a full 680 x 450 frame, beside memcpy and memset of the
// same bytes. Goals: CopyRect and FillRect within 10 % of memcpy and memset;
// BlendRect and KeyedCopyRect under 0.4 ms median whatever the share of key
// pixels (the argument, in percent).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "graphics/Views.h"

namespace {

constexpr int32_t kWidth = 680;
constexpr int32_t kHeight = 450;
constexpr size_t kBytes = size_t(kWidth) * kHeight * 4;
constexpr TPixel kKey = 0x00FFFFFF;

// A frame of random colours in which about percent of the pixels are the key.
void Paint(tview& image, int percent, uint32_t seed) {
    std::mt19937 random(seed);
    auto* pixels = reinterpret_cast<TPixel*>(image.Pixels);
    for (int32_t i = 0; i < kWidth * kHeight; ++i)
        pixels[i] = int(random() % 100) < percent ? kKey : TPixel(random() & 0x00FFFFFE);
}

// One pair of frames for every benchmark: where the allocator places the
// buffers changes memcpy-like speeds by more than the margins measured here.
void Frames(benchmark::State& state, void (*operation)(const tview&, tview&)) {
    static tview source(kWidth, kHeight, false), destination(kWidth, kHeight, false);
    Paint(source, int(state.range(0)), 1);
    Paint(destination, 0, 2);
    for (auto _ : state) {
        operation(source, destination);
        benchmark::DoNotOptimize(destination.Pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void BM_Memcpy(benchmark::State& state) {
    Frames(state, [](const tview& s, tview& d) { std::memcpy(d.Pixels, s.Pixels, kBytes); });
}

void BM_CopyRect(benchmark::State& state) {
    Frames(state, [](const tview& s, tview& d) { s.CopyRect(d, 0, 0, kWidth, kHeight, 0, 0); });
}

void BM_Memset(benchmark::State& state) {
    Frames(state, [](const tview&, tview& d) { std::memset(d.Pixels, 0xFF, kBytes); });
}

void BM_FillRect(benchmark::State& state) {
    Frames(state, [](const tview&, tview& d) { d.FillRect(0, 0, kWidth - 1, kHeight - 1, 0x00FFFFFF); });
}

void BM_BlendRect(benchmark::State& state) {
    Frames(state, [](const tview& s, tview& d) { s.BlendRect(d, 0, 0, kWidth, kHeight, 0, 0, kKey, 128); });
}

void BM_KeyedCopyRect(benchmark::State& state) {
    Frames(state, [](const tview& s, tview& d) { s.KeyedCopyRect(d, 0, 0, kWidth, kHeight, 0, 0, kKey); });
}

void Measured(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
}

}  // namespace

BENCHMARK(BM_Memcpy)->Arg(0)->Apply(Measured);
BENCHMARK(BM_CopyRect)->Arg(0)->Apply(Measured);
BENCHMARK(BM_Memset)->Arg(0)->Apply(Measured);
BENCHMARK(BM_FillRect)->Arg(0)->Apply(Measured);
BENCHMARK(BM_BlendRect)->Arg(0)->Arg(50)->Arg(100)->Apply(Measured);
BENCHMARK(BM_KeyedCopyRect)->Arg(0)->Arg(50)->Arg(100)->Apply(Measured);
