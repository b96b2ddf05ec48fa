// Transfer of a reader page (680 x 450, 32-bit bottom-up) to a desktop window.
// Needs a display (run under xvfb-run); without one it reports a skip.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/platform.h"

namespace {

constexpr int32_t Width = 680, Height = 450;

void BM_PresentPage(benchmark::State& state) {
    if (!std::getenv("DISPLAY") || !plat::Start(plat::TBackendKind::Desktop) || plat::Backend() != plat::TBackendKind::Desktop) {
        state.SkipWithError("no display: run under xvfb-run");
        for (auto _ : state) {
        }
        return;
    }
    plat::TWindowId window = plat::CreateWindow(0, 0, Width, Height);
    plat::SetBorderless(window, true);
    plat::ShowWindow(window);
    std::vector<uint8_t> pixels(size_t(Width) * Height * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13);
    plat::TDeviceContext dc = plat::WindowContext(window);
    plat::TPixelView page{pixels.data(), Width, Height};
    for (auto _ : state) plat::CopyToContext(dc, 0, 0, page);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
    plat::DestroyWindow(window);
}
BENCHMARK(BM_PresentPage)->Unit(benchmark::kMicrosecond);

}  // namespace
