#include "graphics/class2d.h"

#include <algorithm>

void T2D::Create(int32_t width, int32_t height) {
    Width = std::max(width, 0);
    Height = std::max(height, 0);
    Cells.assign(size_t(Width) * size_t(Height), nullptr);
    Cursor = Cells.data();
    Used = TArea{};
}

void T2D::SetCursor(int32_t x, int32_t y) { Cursor = Cells.data() + int64_t(y) * Width + x; }

const TViewItem* T2D::ItemAt(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return nullptr;
    return Cells[size_t(y) * size_t(Width) + size_t(x)];
}

void T2D::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TViewItem* item) {
    if (OnFillRect) OnFillRect(x1, y1, x2, y2, item);
    if (Width == 0 || Height == 0) return;
    TArea area{std::clamp(x1, 0, Width - 1), std::clamp(y1, 0, Height - 1), std::clamp(x2, 0, Width - 1),
               std::clamp(y2, 0, Height - 1)};
    if (area.Empty()) return;
    if (item) {
        Used = Used.Empty() ? area : Used.Union(area);
        Fill(area, item);
    } else {
        // Cells outside the used area hold none already.
        Fill(area.Intersection(Used), nullptr);
        if (area.Contains(Used)) Used = TArea{};
    }
    SetCursor(area.Left, area.Bottom);  // where filling the whole rectangle ends
}

void T2D::Fill(const TArea& area, const TViewItem* item) {
    if (area.Empty()) return;
    for (int32_t y = area.Top; y <= area.Bottom; ++y) {
        SetCursor(area.Left, y);
        std::fill_n(Cursor, area.Right - area.Left + 1, item);
    }
}

T2D::TArea T2D::TArea::Union(const TArea& other) const {
    return {std::min(Left, other.Left), std::min(Top, other.Top), std::max(Right, other.Right),
            std::max(Bottom, other.Bottom)};
}

T2D::TArea T2D::TArea::Intersection(const TArea& other) const {
    return {std::max(Left, other.Left), std::max(Top, other.Top), std::min(Right, other.Right),
            std::min(Bottom, other.Bottom)};
}

bool T2D::TArea::Contains(const TArea& other) const {
    return other.Empty() ||
           (Left <= other.Left && Top <= other.Top && Right >= other.Right && Bottom >= other.Bottom);
}
