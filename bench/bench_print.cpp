// Printing one 680 x 450 page image: enlarging it by the whole-number factor
// of a 300 or 600 dpi printer, and, for CUPS, placing the enlarged image on an
// A4 sheet at that resolution and reading the sheet back row by row as the
// raster stream is written. Goals: a page at 600 dpi well under a second on
// the reader's side, and the sheet's memory the enlarged image's distinct
// rows rather than the 100 MB of a whole sheet.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "graphics/xifzoom.h"
#include "platform/cups/rasterpage.h"

namespace {

constexpr int32_t kWidth = 680;
constexpr int32_t kHeight = 450;
constexpr int32_t kImageDpi = 96;
constexpr int32_t kA4Width = 21000, kA4Height = 29700;  // hundredths of a millimetre

const TXif& PageImage() {
    static TXif page(kWidth, kHeight, false);
    static const bool painted = [] {
        std::mt19937 random(1);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) page.Row(y)[x] = TPixel(random() & 0x00FFFFFF);
        return true;
    }();
    (void)painted;
    return page;
}

void EnlargePageImage(benchmark::State& state) {
    const int32_t factor = int32_t(state.range(0)) / kImageDpi;
    for (auto _ : state) {
        std::unique_ptr<TXif> scaled = ZoomImage(PageImage(), kWidth * factor, kHeight * factor);
        benchmark::DoNotOptimize(scaled->Pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * factor * factor * 4);
}
BENCHMARK(EnlargePageImage)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

void RasterSheet(benchmark::State& state) {
    const int32_t dpi = int32_t(state.range(0));
    const int32_t factor = dpi / kImageDpi;
    const std::unique_ptr<TXif> scaled = ZoomImage(PageImage(), kWidth * factor, kHeight * factor);
    const int32_t width = plat::cups::DotsOf(kA4Width, dpi), height = plat::cups::DotsOf(kA4Height, dpi);
    std::vector<uint8_t> row(size_t(width) * plat::cups::RgbBytes);
    for (auto _ : state) {
        plat::cups::TRasterPage sheet(width, height);
        sheet.Place(0, 0, scaled->View());
        for (int32_t y = 0; y < height; ++y) {
            sheet.Row(y, row);
            benchmark::DoNotOptimize(row.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(row.size()) * height);
}
BENCHMARK(RasterSheet)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

}  // namespace
