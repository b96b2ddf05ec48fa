#include "reader/cleanpage.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr TPixel kWhite = 0xFFFFFF;
// A narrow tile is repeated across to at least this many pixels, so that a
// row of the page is a few long copies; across the whole page when that
// stays within kWidenedBytes, so that a row is one copy.
constexpr int32_t kShortestRun = 64;
constexpr int64_t kWidenedBytes = 64 * 1024;

}  // namespace

void TCleanPage::Build(const TXif* tile, int32_t width, int32_t height, bool mirrored) {
    Width = std::max(width, 0);
    Height = std::max(height, 0);
    Mirrored = mirrored;
    Half = Width >> 1;
    TXif white(1, 1, false);
    white.Clear(kWhite);
    const TXif& source = tile && tile->Width > 0 && tile->Height > 0 ? *tile : white;
    // Only rows and columns the page reaches matter; whole copies across keep
    // page column x at tile column x % source width.
    const int32_t rows = std::min(source.Height, std::max(Height, 1));
    const int32_t columns = std::min(source.Width, std::max(Width, 1));
    const int64_t rowBytes = int64_t(rows) * int64_t(sizeof(TPixel));
    const int32_t across = int64_t(Width) * rowBytes <= kWidenedBytes ? std::max(Width, kShortestRun) : kShortestRun;
    const int32_t copies = columns < source.Width ? 1 : (across + columns - 1) / columns;
    Tile.Allocate(columns * copies, rows, false);
    for (int32_t copy = 0; copy < copies; ++copy) source.CopyRect(Tile, copy * columns, 0, columns, rows, 0, 0);
    Mirror.Allocate(Tile.Width, Tile.Height, false);
    Tile.DrawOnto(Mirror, 0, 0);
    Mirror.Mirror();
}

// Page column x shows tile column x % width; on the mirrored half, the
// column of the left half it mirrors, 2 * Half - 1 - x, which is a run going
// forward through the reversed tile.
int32_t TCleanPage::TileColumn(int32_t x) const { return x % Tile.Width; }

int32_t TCleanPage::MirrorColumn(int32_t x) const { return Tile.Width - 1 - (2 * Half - 1 - x) % Tile.Width; }

template <typename Column>
void TCleanPage::PaintRun(const TPixel* source, TPixel* row, int32_t left, int32_t right, Column column) const {
    for (int32_t x = left; x <= right;) {
        const int32_t from = column(x);
        const int32_t count = std::min(Tile.Width - from, right - x + 1);
        std::memcpy(row + x, source + from, size_t(count) * sizeof(TPixel));
        x += count;
    }
}

void TCleanPage::PaintTo(tview& target, const TPixelRect& part) const {
    const TPixelRect clipped{std::max(part.Left, 0), std::max(part.Top, 0),
                             std::min({part.Right, Width - 1, target.Width - 1}),
                             std::min({part.Bottom, Height - 1, target.Height - 1})};
    if (clipped.Empty()) return;
    target.NoteChanged(clipped.Left, clipped.Top, clipped.Right, clipped.Bottom);
    for (int32_t y = clipped.Top; y <= clipped.Bottom; ++y) PaintRow(target.Row(y), y, clipped.Left, clipped.Right);
}

void TCleanPage::PaintRow(TPixel* row, int32_t y, int32_t left, int32_t right) const {
    left = std::max(left, 0);
    right = std::min(right, Width - 1);
    if (y < 0 || y >= Height || right < left) return;
    const int32_t tileRow = y % Tile.Height;
    const TPixel* tiled = Tile.Row(tileRow);
    auto tileColumn = [this](int32_t x) { return TileColumn(x); };
    if (!Mirrored) {
        PaintRun(tiled, row, left, right, tileColumn);
        return;
    }
    const int32_t mirrorEnd = 2 * Half - 1;
    PaintRun(tiled, row, left, std::min(right, Half - 1), tileColumn);
    PaintRun(Mirror.Row(tileRow), row, std::max(left, Half), std::min(right, mirrorEnd),
             [this](int32_t x) { return MirrorColumn(x); });
    // An odd width's last column is not mirrored.
    PaintRun(tiled, row, std::max(left, mirrorEnd + 1), right, tileColumn);
}

TPixel TCleanPage::PixelAt(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
    const int32_t tileRow = y % Tile.Height;
    if (Mirrored && x >= Half && x <= 2 * Half - 1) return Mirror.GetPixel(MirrorColumn(x), tileRow);
    return Tile.GetPixel(TileColumn(x), tileRow);
}
