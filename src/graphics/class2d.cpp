/*
 * Finds the linked item at a pixel through numbers kept in 32 by 32 tiles that are allocated on
 * first use. FillRect clamps the area, gets the item's number and fills the tiles; ItemAt goes
 * back from cell to number to item. The tiles in use are Wide once Wide.Tiles is non-empty and
 * Narrow before that, so a number has to be taken, which may widen the map, before a tile set is
 * chosen. Item pointers are stored without being owned.
 */
#include "graphics/class2d.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr int32_t kTileShift = 5;
static_assert(T2D::TileSide == 1 << kTileShift);
// x = 70 is in tile column 70 >> 5 = 2, at cell 70 & 31 = 6 of it.
constexpr int32_t kTileMask = T2D::TileSide - 1;
constexpr size_t kTileCells = size_t(T2D::TileSide) * T2D::TileSide;

// Rounds up: 32 cells take one tile, 33 take two, 0 none. The 64-bit sum holds even for the
// largest width.
int32_t TilesFor(int32_t cells) { return int32_t((int64_t(cells) + T2D::TileSide - 1) >> kTileShift); }

size_t CellInTile(int32_t x, int32_t y) { return size_t(y & kTileMask) * T2D::TileSide + size_t(x & kTileMask); }

}  // namespace

void T2D::Create(int32_t width, int32_t height) {
    Width = std::max(width, 0);
    Height = std::max(height, 0);
    TilesAcross = TilesFor(Width);
    TileCount = size_t(TilesAcross) * size_t(TilesFor(Height));
    Wide = {};
    Narrow.Tiles.clear();
    Narrow.Tiles.resize(TileCount);
    Items.assign(1, nullptr);
    Cursor = 0;
    Used = TArea{};
}

void T2D::SetCursor(int32_t x, int32_t y) { Cursor = size_t(int64_t(y) * Width + x); }

const TViewItem* T2D::ItemAt(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return nullptr;
    return Items[Wide.Tiles.empty() ? Narrow.At(*this, x, y) : Wide.At(*this, x, y)];
}

void T2D::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TViewItem* item) {
    if (OnFillRect) OnFillRect(x1, y1, x2, y2, item);
    // std::clamp is undefined when its upper bound, here -1, is below the lower bound 0.
    if (Width == 0 || Height == 0) return;
    TArea area{std::clamp(x1, 0, Width - 1), std::clamp(y1, 0, Height - 1), std::clamp(x2, 0, Width - 1),
               std::clamp(y2, 0, Height - 1)};
    if (area.Empty()) return;
    if (item) {
        // Union takes both areas as non-empty, so an empty Used is replaced.
        Used = Used.Empty() ? area : Used.Union(area);
        Fill(area, Number(item));
    } else if (area.Contains(Used)) {
        // No cell names an item any more; cells outside the used area held none already.
        DropTiles();
    } else {
        // Used is not shrunk; it may be larger than needed but misses no cell that names an item.
        Fill(area.Intersection(Used), 0);
    }
    SetCursor(area.Left, area.Bottom);  // where filling the whole rectangle ends
}

// OnFillRect is not exchanged: each map keeps its listener.
void T2D::Swap(T2D& other) {
    std::swap(Width, other.Width);
    std::swap(Height, other.Height);
    std::swap(Cursor, other.Cursor);
    std::swap(TilesAcross, other.TilesAcross);
    std::swap(TileCount, other.TileCount);
    Narrow.Tiles.swap(other.Narrow.Tiles);
    Wide.Tiles.swap(other.Wide.Tiles);
    Items.swap(other.Items);
    std::swap(Used, other.Used);
}

size_t T2D::CellBytes() const { return (Narrow.Held() + Wide.Held()) * kTileCells * BytesPerCell(); }

size_t T2D::TileIndex(int32_t x, int32_t y) const {
    return size_t(y >> kTileShift) * size_t(TilesAcross) + size_t(x >> kTileShift);
}

// The renderer registers each item once, so a new number is taken unless the
// item is the one registered last.
uint32_t T2D::Number(const TViewItem* item) {
    // An item registered again after another gets a second number, and both name it.
    if (Items.back() == item) return uint32_t(Items.size() - 1);
    // The next number is Items.size(); 65535 still fits two bytes, 65536 does not.
    if (Wide.Tiles.empty() && Items.size() > std::numeric_limits<uint16_t>::max()) Widen();
    Items.push_back(item);
    return uint32_t(Items.size() - 1);
}

void T2D::Widen() {
    Wide.Tiles.resize(TileCount);
    for (size_t t = 0; t < TileCount; ++t) {
        if (!Narrow.Tiles[t]) continue;
        Wide.Tiles[t] = std::make_unique<uint32_t[]>(kTileCells);
        std::copy_n(Narrow.Tiles[t].get(), kTileCells, Wide.Tiles[t].get());
    }
    Narrow = {};
}

void T2D::Fill(const TArea& area, uint32_t number) {
    if (area.Empty()) return;
    if (Wide.Tiles.empty())
        Narrow.Fill(*this, area, uint16_t(number));
    else
        Wide.Fill(*this, area, number);
}

void T2D::DropTiles() {
    // The slots stay so that tile indexes remain valid; a widened map stays wide.
    for (auto& tile : Narrow.Tiles) tile.reset();
    for (auto& tile : Wide.Tiles) tile.reset();
    Used = TArea{};
    // Numbers can restart at 1 only because no cell holds one any more.
    Items.resize(1);
}

// Each tile the area reaches is filled in the part of it the area covers; a
// tile not held is taken only for an item, as it holds none already.
template <typename TCell>
void T2D::TTiles<TCell>::Fill(const T2D& map, const TArea& area, TCell number) {
    // An area from 20 to 70 is cut into 20 to 31, 32 to 63 and 64 to 70.
    for (int32_t top = area.Top; top <= area.Bottom; top = (top | kTileMask) + 1) {
        const int32_t bottom = std::min(area.Bottom, top | kTileMask);
        for (int32_t left = area.Left; left <= area.Right; left = (left | kTileMask) + 1) {
            const int32_t right = std::min(area.Right, left | kTileMask);
            std::unique_ptr<TCell[]>& tile = Tiles[map.TileIndex(left, top)];
            if (!tile) {
                if (number == 0) continue;
                // make_unique zeroes the cells, so the part outside the area names none.
                tile = std::make_unique<TCell[]>(kTileCells);
            }
            for (int32_t y = top; y <= bottom; ++y)
                std::fill_n(tile.get() + CellInTile(left, y), right - left + 1, number);
        }
    }
}

template <typename TCell>
uint32_t T2D::TTiles<TCell>::At(const T2D& map, int32_t x, int32_t y) const {
    const TCell* tile = Tiles[map.TileIndex(x, y)].get();
    return tile ? tile[CellInTile(x, y)] : 0;
}

template <typename TCell>
size_t T2D::TTiles<TCell>::Held() const {
    return size_t(std::count_if(Tiles.begin(), Tiles.end(), [](const auto& tile) { return tile != nullptr; }));
}

T2D::TArea T2D::TArea::Union(const TArea& other) const {
    return {std::min(Left, other.Left), std::min(Top, other.Top), std::max(Right, other.Right),
            std::max(Bottom, other.Bottom)};
}

// Areas apart give an empty result: 0 to 9 and 20 to 29 become 20 to 9.
T2D::TArea T2D::TArea::Intersection(const TArea& other) const {
    return {std::max(Left, other.Left), std::max(Top, other.Top), std::min(Right, other.Right),
            std::min(Bottom, other.Bottom)};
}

bool T2D::TArea::Contains(const TArea& other) const {
    return other.Empty() ||
           (Left <= other.Left && Top <= other.Top && Right >= other.Right && Bottom >= other.Bottom);
}
