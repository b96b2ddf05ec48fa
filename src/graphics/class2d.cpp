#include "graphics/class2d.h"

#include <algorithm>

void T2D::Create(int32_t width, int32_t height) {
    Width = std::max(width, 0);
    Height = std::max(height, 0);
    Cells.assign(size_t(Width) * size_t(Height), nullptr);
    Cursor = Cells.data();
}

void T2D::SetCursor(int32_t x, int32_t y) { Cursor = Cells.data() + int64_t(y) * Width + x; }

const TViewItem* T2D::ItemAt(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return nullptr;
    return Cells[size_t(y) * size_t(Width) + size_t(x)];
}

void T2D::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TViewItem* item) {
    if (OnFillRect) OnFillRect(x1, y1, x2, y2, item);
    if (Width == 0 || Height == 0) return;
    x1 = std::clamp(x1, 0, Width - 1);
    x2 = std::clamp(x2, 0, Width - 1);
    y1 = std::clamp(y1, 0, Height - 1);
    y2 = std::clamp(y2, 0, Height - 1);
    if (x2 < x1 || y2 < y1) return;
    for (int32_t y = y1; y <= y2; ++y) {
        SetCursor(x1, y);
        std::fill_n(Cursor, x2 - x1 + 1, item);
    }
}
