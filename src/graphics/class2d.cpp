#include "graphics/class2d.h"

#include <algorithm>
#include <limits>
#include <utility>

void T2D::Create(int32_t width, int32_t height) {
    Width = std::max(width, 0);
    Height = std::max(height, 0);
    Cells.assign(size_t(Width) * size_t(Height), 0);
    WideCells = {};
    Items.assign(1, nullptr);
    Cursor = 0;
    Used = TArea{};
}

void T2D::SetCursor(int32_t x, int32_t y) { Cursor = size_t(int64_t(y) * Width + x); }

const TViewItem* T2D::ItemAt(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return nullptr;
    const size_t cell = size_t(y) * size_t(Width) + size_t(x);
    return Items[WideCells.empty() ? Cells[cell] : WideCells[cell]];
}

void T2D::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TViewItem* item) {
    if (OnFillRect) OnFillRect(x1, y1, x2, y2, item);
    if (Width == 0 || Height == 0) return;
    TArea area{std::clamp(x1, 0, Width - 1), std::clamp(y1, 0, Height - 1), std::clamp(x2, 0, Width - 1),
               std::clamp(y2, 0, Height - 1)};
    if (area.Empty()) return;
    if (item) {
        Used = Used.Empty() ? area : Used.Union(area);
        Fill(area, Number(item));
    } else {
        // Cells outside the used area hold none already.
        Fill(area.Intersection(Used), 0);
        if (area.Contains(Used)) {
            Used = TArea{};
            Items.resize(1);  // no cell names an item any more
        }
    }
    SetCursor(area.Left, area.Bottom);  // where filling the whole rectangle ends
}

void T2D::Swap(T2D& other) {
    std::swap(Width, other.Width);
    std::swap(Height, other.Height);
    std::swap(Cursor, other.Cursor);
    Cells.swap(other.Cells);
    WideCells.swap(other.WideCells);
    Items.swap(other.Items);
    std::swap(Used, other.Used);
}

size_t T2D::CellBytes() const { return WideCells.empty() ? Cells.size() * sizeof(uint16_t) : WideCells.size() * sizeof(uint32_t); }

// The renderer registers each item once, so a new number is taken unless the
// item is the one registered last.
uint32_t T2D::Number(const TViewItem* item) {
    if (Items.back() == item) return uint32_t(Items.size() - 1);
    if (WideCells.empty() && Items.size() > std::numeric_limits<uint16_t>::max()) {
        WideCells.assign(Cells.begin(), Cells.end());
        Cells = {};
    }
    Items.push_back(item);
    return uint32_t(Items.size() - 1);
}

void T2D::Fill(const TArea& area, uint32_t number) {
    if (area.Empty()) return;
    if (WideCells.empty())
        FillCells(Cells, area, uint16_t(number));
    else
        FillCells(WideCells, area, number);
}

template <typename TCell>
void T2D::FillCells(std::vector<TCell>& cells, const TArea& area, TCell number) {
    for (int32_t y = area.Top; y <= area.Bottom; ++y) {
        SetCursor(area.Left, y);
        std::fill_n(cells.begin() + ptrdiff_t(Cursor), area.Right - area.Left + 1, number);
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
