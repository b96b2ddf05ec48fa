/*
 * Keeps three parallel records of the same controls: a tiled byte map that tells which control
 * lies under a point, a tiled overlay of pictures blended onto a view, and a list of bounding
 * rectangles by group. CreateClickMap has to run before anything is filled or drawn, since map and
 * overlay start at size 0 and clip to their size. AddClickTriangle and AddClickBox write the map
 * and widen the group's rectangle together, while pictures reach the overlay through its own
 * methods. CreateClickMap leaves ClickRects as it is; ClearClickRects empties it.
 */
#include "reader/clicks.h"

#include <algorithm>
#include <stdexcept>

TClickMap ClickMap;
TOverlay ControlOverlay;
std::vector<TClickRect> ClickRects;

namespace {

constexpr int kIdShift = 4;
constexpr uint8_t kGroupMask = 0x0F;
constexpr TPixel kSeeThrough = 0;

// Tiles of `side` pixels that cover `pixels`.
int32_t TilesFor(int32_t pixels, int32_t side) { return int32_t((int64_t(pixels) + side - 1) / side); }

}  // namespace

// ---- The click map

void TClickMap::Allocate(int32_t width, int32_t height) {
    Width = std::max(width, 0);
    Height = std::max(height, 0);
    TilesAcross = TilesFor(Width, TileSide);
    Tiles.clear();
    // clear() frees the old tiles but keeps the table's capacity, which HeldBytes counts; this
    // asks for it back before the new size is set.
    Tiles.shrink_to_fit();
    // The table starts as null pointers, so no cells are stored yet: a map of 100 by 40 gets 4 * 2
    // = 8 entries.
    Tiles.resize(size_t(TilesAcross) * size_t(TilesFor(Height, TileSide)));
}

uint8_t TClickMap::Cell(uint16_t group, uint8_t id) {
    // Each value has four bits. Group 16 would set the lowest id bit and id 16 would be shifted
    // out of the byte, so either would name another control.
    if (group > MaxGroup || id > MaxId) throw std::logic_error("a control group or id past what the click map holds");
    // Id 3 in group 5 gives 0x35; GroupAt masks out the 5 and IdAt shifts down to the 3.
    return uint8_t(id << kIdShift | group);
}

TClickMap::TTile& TClickMap::HeldTile(size_t index) {
    std::unique_ptr<TTile>& tile = Tiles[index];
    if (!tile) tile = std::make_unique<TTile>();  // value-initialised: every cell 0
    return *tile;
}

void TClickMap::FillRun(int32_t y, int32_t x, int32_t count, uint8_t cell) {
    const size_t rowOfTiles = size_t(y / TileSide) * size_t(TilesAcross);
    const size_t rowInTile = size_t(y % TileSide) * TileSide;
    for (int32_t end = x + count; x < end;) {
        const int32_t inTile = x % TileSide;
        // Cuts the run at tile borders: 40 cells from x = 30 become 2, 32 and 6 cells in three
        // tiles. Where areas overlap, the later fill wins.
        const int32_t n = std::min(end - x, TileSide - inTile);
        std::fill_n(HeldTile(rowOfTiles + size_t(x / TileSide)).begin() + ptrdiff_t(rowInTile) + inTile, n, cell);
        x += n;
    }
}

void TClickMap::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t group, uint8_t id) {
    const uint8_t cell = Cell(group, id);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, Width - 1);
    y2 = std::min(y2, Height - 1);
    for (int32_t y = y1; y <= y2 && x1 <= x2; ++y) FillRun(y, x1, x2 - x1 + 1, cell);
}

void TClickMap::FillTriangle(int32_t x0, int32_t y0, int32_t xl, int32_t xr, int32_t y1, uint16_t group, uint8_t id) {
    const uint8_t cell = Cell(group, id);
    // FillRun does no clipping of its own, so the runs it is handed must already lie within Width
    // and Height.
    ForEachTriangleRun(Width, Height, x0, y0, xl, xr, y1,
                       [&](int32_t y, int32_t x, int32_t count) { FillRun(y, x, count, cell); });
}

uint8_t TClickMap::At(int32_t x, int32_t y) const {
    // Must come before the divisions: x = -1 would divide to tile column 0 and then give a
    // negative offset inside that tile.
    if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
    const TTile* tile = Tiles[size_t(y / TileSide) * size_t(TilesAcross) + size_t(x / TileSide)].get();
    return tile ? (*tile)[size_t(y % TileSide) * TileSide + size_t(x % TileSide)] : 0;
}

uint16_t TClickMap::GroupAt(int32_t x, int32_t y) const { return At(x, y) & kGroupMask; }

uint8_t TClickMap::IdAt(int32_t x, int32_t y) const { return uint8_t(At(x, y) >> kIdShift); }

size_t TClickMap::HeldBytes() const {
    size_t bytes = Tiles.capacity() * sizeof(Tiles[0]);
    for (const auto& tile : Tiles)
        if (tile) bytes += sizeof(TTile);
    return bytes;
}

// ---- The overlay

void TOverlay::Allocate(int32_t width, int32_t height) {
    Width = std::max(width, 0);
    Height = std::max(height, 0);
    TilesAcross = TilesFor(Width, TileSide);
    Tiles.clear();
    Tiles.resize(size_t(TilesAcross) * size_t(TilesFor(Height, TileSide)));
}

void TOverlay::Clear() {
    // Only the tiles go; the table and the size stay, so drawing can go on without another
    // Allocate.
    for (auto& tile : Tiles) tile.reset();
}

template <typename Part>
void TOverlay::ForEachTile(int64_t x1, int64_t y1, int64_t x2, int64_t y2, Part part) const {
    x1 = std::max<int64_t>(x1, 0);
    y1 = std::max<int64_t>(y1, 0);
    x2 = std::min<int64_t>(x2, Width - 1);
    y2 = std::min<int64_t>(y2, Height - 1);
    if (x2 < x1 || y2 < y1) return;
    // After the clipping no coordinate is negative, so division finds the right tile: columns 60
    // to 130 reach tile columns 0, 1 and 2, with left edges 0, 64 and 128.
    for (int64_t row = y1 / TileSide; row <= y2 / TileSide; ++row)
        for (int64_t column = x1 / TileSide; column <= x2 / TileSide; ++column)
            part(size_t(row) * size_t(TilesAcross) + size_t(column), int32_t(column * TileSide), int32_t(row * TileSide));
}

// Tiles at the right and bottom edges end with the overlay, so that what they
// clip is what the whole image clips.
TXif& TOverlay::HeldTile(size_t index, int32_t left, int32_t top) {
    std::unique_ptr<TXif>& tile = Tiles[index];
    if (!tile) {
        tile = std::make_unique<TXif>(std::min(TileSide, Width - left), std::min(TileSide, Height - top), false);
        // A new tile has to start as what GetPixel gives for one not held, or creating it would
        // change pixels nobody drew.
        tile->Clear(kSeeThrough);
    }
    return *tile;
}

void TOverlay::Draw(const TXif& picture, int32_t x, int32_t y) {
    // Widened before adding, so a picture placed near the int32_t limit cannot overflow.
    ForEachTile(x, y, int64_t(x) + picture.Width - 1, int64_t(y) + picture.Height - 1,
                [&](size_t index, int32_t left, int32_t top) {
                    // The whole picture is drawn into each tile it reaches, relative to that
                    // tile's corner: at x = 60 it starts at column 60 of the first tile and at -4
                    // of the next.
                    picture.DrawOnto(HeldTile(index, left, top), x - left, y - top);
                });
}

void TOverlay::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TPixel value) {
    // Clipped here as well as in ForEachTile, because the subtractions of the tile's corner below
    // use these values and could overflow with extreme ones.
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, Width - 1);
    y2 = std::min(y2, Height - 1);
    ForEachTile(x1, y1, x2, y2, [&](size_t index, int32_t left, int32_t top) {
        // Erasing where nothing is held needs no storage; a held tile must still be overwritten.
        if (!Tiles[index] && value == kSeeThrough) return;
        HeldTile(index, left, top).FillRect(x1 - left, y1 - top, x2 - left, y2 - top, value);
    });
}

void TOverlay::Outline(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TPixel value) {
    // Each side is clipped by itself, so one outside the overlay vanishes instead of moving to the
    // edge: x1 = -5 becomes columns 0 to -5, which is empty.
    FillRect(x1, y1, x1, y2, value);
    FillRect(x2, y1, x2, y2, value);
    FillRect(x1, y1, x2, y1, value);
    FillRect(x1, y2, x2, y2, value);
}

TPixel TOverlay::GetPixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return kSeeThrough;
    const TXif* tile = Tiles[size_t(y / TileSide) * size_t(TilesAcross) + size_t(x / TileSide)].get();
    return tile ? tile->GetPixel(x % TileSide, y % TileSide) : kSeeThrough;
}

// A tile not held blends nothing, as every pixel of it is the key. The
// destination's record takes in the whole clipped rectangle, as one blend of a
// whole image notes it.
void TOverlay::BlendRect(tview& destination, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy,
                         uint8_t transparency) const {
    if (transparency == 255 || w <= 0 || h <= 0) return;
    // The source rectangle cut to both images, in overlay pixels.
    const int64_t shiftX = int64_t(dx) - sx, shiftY = int64_t(dy) - sy;
    // Adding shiftX turns an overlay column into a destination column. With sx = 10 and dx = -5 it
    // is -15, so the blend starts at overlay column 15, which lands on destination column 0.
    const int64_t x1 = std::max<int64_t>({sx, 0, -shiftX});
    const int64_t y1 = std::max<int64_t>({sy, 0, -shiftY});
    const int64_t x2 = std::min<int64_t>({int64_t(sx) + w - 1, Width - 1, destination.Width - 1 - shiftX});
    const int64_t y2 = std::min<int64_t>({int64_t(sy) + h - 1, Height - 1, destination.Height - 1 - shiftY});
    if (x2 < x1 || y2 < y1) return;
    destination.NoteChanged(x1 + shiftX, y1 + shiftY, x2 + shiftX, y2 + shiftY);
    ForEachTile(x1, y1, x2, y2, [&](size_t index, int32_t left, int32_t top) {
        const TXif* tile = Tiles[index].get();
        if (!tile) return;
        const int64_t px1 = std::max<int64_t>(x1, left), py1 = std::max<int64_t>(y1, top);
        const int64_t px2 = std::min<int64_t>(x2, left + tile->Width - 1);
        const int64_t py2 = std::min<int64_t>(y2, top + tile->Height - 1);
        // The piece within this tile is given in both coordinate systems: the shift places it in
        // the destination, and subtracting the tile's corner places it in the tile.
        tile->BlendRect(destination, int32_t(px1 + shiftX), int32_t(py1 + shiftY), int32_t(px2 - px1 + 1),
                        int32_t(py2 - py1 + 1), int32_t(px1 - left), int32_t(py1 - top), kSeeThrough, transparency);
    });
}

size_t TOverlay::HeldBytes() const {
    size_t bytes = 0;
    for (const auto& tile : Tiles)
        if (tile) bytes += size_t(tile->Width) * size_t(tile->Height) * sizeof(TPixel);
    return bytes;
}

// ---- The controls

void CreateClickMap(int32_t width, int32_t height) {
    ClickMap.Allocate(width, height);
    ControlOverlay.Allocate(width, height);
}

void ClearClickRects() { ClickRects.clear(); }

void AddClickTriangle(int32_t x0, int32_t y0, int32_t xa, int32_t xb, int32_t yb, uint16_t group, uint8_t id) {
    ClickMap.FillTriangle(x0, y0, xa, xb, yb, group, id);
    // x0 is not passed on, so the rectangle takes in the whole triangle only if the apex lies
    // between xa and xb and not below yb.
    AddClickRect(group, xa, y0, xb, yb);
}

void AddClickBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t group, uint8_t id) {
    // The map's fill is inclusive: a box from 10 to 20 sets columns 10 to 19, while the rectangle
    // keeps 20 as its right side.
    ClickMap.FillRect(x1, y1, x2 - 1, y2 - 1, group, id);
    AddClickRect(group, x1, y1, x2, y2);
}

void AddClickRect(uint16_t group, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    TClickRect* rect = FindClickRect(group);
    // A new entry starts as the given rectangle, not as zeros, which would pull Left and Top to 0
    // below. A later 5 to 15 widens a held 10 to 20 to 5 to 20.
    if (!rect) rect = &ClickRects.emplace_back(TClickRect{group, left, top, right, bottom});
    rect->Left = std::min(left, rect->Left);
    rect->Top = std::min(top, rect->Top);
    rect->Right = std::max(right, rect->Right);
    rect->Bottom = std::max(bottom, rect->Bottom);
}

TClickRect* FindClickRect(uint16_t group) {
    auto found = std::find_if(ClickRects.begin(), ClickRects.end(), [group](const TClickRect& r) { return r.Group == group; });
    return found == ClickRects.end() ? nullptr : &*found;
}

uint16_t ClickGroupAt(int32_t x, int32_t y) { return ClickMap.GroupAt(x, y); }

uint8_t ClickIdAt(int32_t x, int32_t y) { return ClickMap.IdAt(x, y); }
