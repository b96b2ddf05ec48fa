#include "graphics/xifzoom.h"

#include <algorithm>
#include <vector>

namespace {

// Source index of each of count destination positions: the upper 16 bits of
// the 32-bit product i * step, with step the source size per destination pixel
// in 16.16 fixed point. Products wrap only for sources of 65536 pixels or more,
// whose indices then stay below 65536; the bound makes that explicit.
std::vector<int32_t> Samples(int32_t sourceSize, int32_t count) {
    const auto step = static_cast<uint32_t>(int64_t(sourceSize) * 65536 / count);
    std::vector<int32_t> samples(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t index = (uint32_t(i) * step) >> 16;
        samples[size_t(i)] = std::min(static_cast<int32_t>(index), sourceSize - 1);
    }
    return samples;
}

}  // namespace

std::unique_ptr<TXif> ZoomImage(const tview& source, int32_t width, int32_t height) {
    auto result = std::make_unique<TXif>(width, height, false);
    if (result->Width == 0 || result->Height == 0) return result;
    if (source.Width == 0 || source.Height == 0) {
        result->Clear(0);
        return result;
    }
    const std::vector<int32_t> columns = Samples(source.Width, result->Width);
    const std::vector<int32_t> rows = Samples(source.Height, result->Height);
    for (int32_t r = 0; r < result->Height; ++r) {
        const TPixel* from = source.Row(rows[size_t(r)]);
        TPixel* to = result->Row(r);
        for (int32_t c = 0; c < result->Width; ++c) to[c] = from[columns[size_t(c)]];
    }
    return result;
}
