// The page renderer: places the items of each line by its alignment, widening
// the spaces of justified lines, draws them into PageSurface and enters every
// linked item and anchor reference into the surface's item map.
#pragma once

#include <cstdint>

#include "book/paraclasses.h"

// Draws the page's lines from line `first` down to the first line whose bottom
// edge would reach the band of `bottomMargin` pixels at the bottom of
// PageSurface. No page, or a page without lines, draws nothing.
void DrawPageLines(int32_t x, int32_t y, TPage* page, int32_t width, int32_t bottomMargin, int32_t first = 0);
// Draws one line with its top edge at `top` in a column `width` pixels wide;
// on return `top` is the top edge of the next line.
void DrawLine(int32_t x, TLine& line, int32_t& top, int32_t width);
// Draws one item with its left edge at x on the baseline and registers links.
void DrawItem(TViewItem& item, int32_t x, int32_t baseline);
// Widens the spaces of a line, the last item excepted, by `extra` pixels in
// all; earlier spaces get the odd pixels. The widths stay in the items' caches.
void SpreadSpaces(TViewItems& items, int32_t extra);
