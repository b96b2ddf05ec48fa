// The item hit map: one cell per pixel of the page surface, each naming the
// linked item drawn there or none. Rows are stored from the top down. A cell
// holds the item's number in the map's list of registered items, two bytes a
// cell (four once a view registers more items than two bytes can number).
// Cells change only through Create and FillRect: the map keeps the area its
// items were put in, so that clearing the whole map clears only that area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class TViewItem;

class T2D {
public:
    T2D() = default;
    T2D(int32_t width, int32_t height) { Create(width, height); }

    // A new map holds none in every cell.
    void Create(int32_t width, int32_t height);
    void SetCursor(int32_t x, int32_t y);  // no range check
    const TViewItem* ItemAt(int32_t x, int32_t y) const;  // none outside the map
    // Sets every cell of the inclusive rectangle after clamping each corner to
    // the map, so it never writes outside.
    void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TViewItem* item);
    // Exchanges the whole content with another map of the same size.
    void Swap(T2D& other);
    // Bytes the cells take.
    size_t CellBytes() const;

    // Told of every FillRect with its corners as passed, before clamping; tools
    // list what the renderer registers without changing how it draws.
    std::function<void(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TViewItem* item)> OnFillRect;

    size_t Cursor = 0;  // the current cell: y * Width + x
    int32_t Width = 0;
    int32_t Height = 0;

private:
    struct TArea {  // inclusive; Right < Left when empty
        int32_t Left = 0, Top = 0, Right = -1, Bottom = -1;
        bool Empty() const { return Right < Left || Bottom < Top; }
        TArea Union(const TArea& other) const;
        TArea Intersection(const TArea& other) const;
        bool Contains(const TArea& other) const;
    };

    uint32_t Number(const TViewItem* item);
    void Fill(const TArea& area, uint32_t number);
    template <typename TCell>
    void FillCells(std::vector<TCell>& cells, const TArea& area, TCell number);

    std::vector<uint16_t> Cells;
    std::vector<uint32_t> WideCells;  // used instead of Cells once they are needed
    // Items[n] is what a cell holding n names; Items[0] is none.
    std::vector<const TViewItem*> Items{nullptr};
    TArea Used;  // holds every cell that may name an item
};
