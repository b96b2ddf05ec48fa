// The clean page: the book's background tile repeated across the view (white
// without one) and, on a spread shown whole, its left half mirrored onto the
// right half. It is painted straight from the tile into the part of the page
// that needs it, so no page-sized picture of it is kept.
#pragma once

#include <cstdint>

#include "graphics/xif3.h"

class TCleanPage {
public:
    // tile: the book's background tile, or none for white. mirrored: the
    // right half (from width / 2) shows the left half mirrored; an odd
    // width's last column stays tiled.
    void Build(const TXif* tile, int32_t width, int32_t height, bool mirrored);
    // Paints the part (clipped to both) of the clean page into target, whose
    // corner is the page's.
    void PaintTo(tview& target, const TPixelRect& part) const;
    // Paints columns left to right (within the page) of page row y into row,
    // the first pixel of a row as wide as the page.
    void PaintRow(TPixel* row, int32_t y, int32_t left, int32_t right) const;
    TPixel PixelAt(int32_t x, int32_t y) const;  // 0 outside the page
    // Names this clean page among every picture's storage; 0 before Build.
    uint64_t Id() const { return Tile.Record.Id; }

    int32_t Width = 0;
    int32_t Height = 0;

private:
    // Tile's column for page column x, and Mirror's for x on the mirrored half.
    int32_t TileColumn(int32_t x) const;
    int32_t MirrorColumn(int32_t x) const;
    template <typename Column>
    void PaintRun(const TPixel* source, TPixel* row, int32_t left, int32_t right, Column column) const;

    TXif Tile;    // the part of the tile the page shows, widened to whole copies for long runs
    TXif Mirror;  // Tile with each row reversed
    int32_t Half = 0;   // where the mirrored half starts
    bool Mirrored = false;
};
