// The item hit map: one cell per pixel of the page surface, each naming the
// linked item drawn there or none. A cell holds the item's number in the map's
// list of registered items, two bytes a cell (four once a view registers more
// items than two bytes can number). Cells are kept in square tiles, and only
// tiles that an item was put in are held: a page's links cover a small part
// of it, so a map costs a few tiles rather than two bytes for every pixel.
// Cells change only through Create and FillRect: the map keeps the area its
// items were put in, so that clearing the whole map clears only that area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TViewItem;

class T2D {
public:
    // Cells along one side of a tile.
    static constexpr int32_t TileSide = 32;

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
    // Bytes the cells held take.
    size_t CellBytes() const;
    // Bytes one cell takes: 2, or 4 once more items were registered than 2 number.
    size_t BytesPerCell() const { return Wide.Tiles.empty() ? sizeof(uint16_t) : sizeof(uint32_t); }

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

    // Row by row within a tile; a tile not held holds none in every cell.
    template <typename TCell>
    struct TTiles {
        std::vector<std::unique_ptr<TCell[]>> Tiles;
        void Fill(const T2D& map, const TArea& area, TCell number);
        uint32_t At(const T2D& map, int32_t x, int32_t y) const;
        size_t Held() const;
    };

    size_t TileIndex(int32_t x, int32_t y) const;
    uint32_t Number(const TViewItem* item);
    void Widen();
    void Fill(const TArea& area, uint32_t number);
    void DropTiles();

    int32_t TilesAcross = 0;
    size_t TileCount = 0;
    TTiles<uint16_t> Narrow;
    TTiles<uint32_t> Wide;  // used instead of Narrow once it is needed
    // Items[n] is what a cell holding n names; Items[0] is none.
    std::vector<const TViewItem*> Items{nullptr};
    TArea Used;  // holds every cell that may name an item
};
