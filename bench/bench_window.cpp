// Transfer of a reader page (680 x 450, 32-bit) to a desktop window.
// Needs a display (run under xvfb-run); without one it reports a skip.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "platform/platform.h"

namespace {

constexpr int32_t Width = 680, Height = 450;

bool DesktopStarted(benchmark::State& state) {
    if (std::getenv("DISPLAY") && plat::Start(plat::TBackendKind::Desktop) && plat::Backend() == plat::TBackendKind::Desktop)
        return true;
    state.SkipWithError("no display: run under xvfb-run");
    for (auto _ : state) {
    }
    return false;
}

// Presents the page again and again to a window of its size.
void PresentRepeatedly(benchmark::State& state, const plat::TPixelView& page) {
    plat::TWindowId window = plat::CreateWindow(0, 0, Width, Height);
    plat::SetBorderless(window, true);
    plat::ShowWindow(window);
    plat::TDeviceContext dc = plat::WindowContext(window);
    for (auto _ : state) plat::CopyToContext(dc, 0, 0, page);
    state.SetBytesProcessed(int64_t(state.iterations()) * Width * Height * 4);
    plat::DestroyWindow(window);
}

// A page in plain memory: copied into SDL's framebuffer, which goes to the server.
void BM_PresentPage(benchmark::State& state) {
    if (!DesktopStarted(state)) return;
    std::vector<uint8_t> pixels(size_t(Width) * Height * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13);
    PresentRepeatedly(state, plat::TPixelView{pixels.data(), Width, Height});
}
BENCHMARK(BM_PresentPage)->Unit(benchmark::kMicrosecond);

// A device-backed page, as the reader's page surface: on a server with
// MIT-SHM put straight from its own segment.
void BM_PresentDevicePage(benchmark::State& state) {
    if (!DesktopStarted(state)) return;
    const plat::TPixelBuffer buffer = plat::CreatePixelBuffer(Width, Height);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width * 4; ++x)
            buffer.View.Pixels[ptrdiff_t(Height - 1 - y) * buffer.View.Stride + x] = uint8_t(x * 13 + y);
    PresentRepeatedly(state, buffer.View);
    plat::DeletePixelBuffer(buffer);
}
BENCHMARK(BM_PresentDevicePage)->Unit(benchmark::kMicrosecond);

}  // namespace
