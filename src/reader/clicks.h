// The reader's hidden controls: the click map, a byte per pixel of the view
// in which every control's area holds its id and group (0 where there is no
// control), so that finding the control under a point is one read whatever
// the shape of its area; the overlay holding the controls' pictures; and each
// group's bounding rectangle, the part of the page its fade redraws. Controls
// lie along the edges, so both keep only the square tiles something reached.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/xif3.h"

struct TClickRect {
    int32_t Group = 0;
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// One byte a pixel: the id in the high half, the group in the low half. Held
// in square tiles, only those a fill reached; a tile not held is 0 throughout.
class TClickMap {
public:
    static constexpr uint16_t MaxGroup = 15;
    static constexpr uint8_t MaxId = 15;
    static constexpr int32_t TileSide = 32;

    // Every cell 0.
    void Allocate(int32_t width, int32_t height);
    // Inclusive, clipped to the map.
    void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t group, uint8_t id);
    // The triangle FillTriangle would fill with apex (x0, y0) and base row y1 from xl to xr.
    void FillTriangle(int32_t x0, int32_t y0, int32_t xl, int32_t xr, int32_t y1, uint16_t group, uint8_t id);
    uint16_t GroupAt(int32_t x, int32_t y) const;  // 0 outside the map
    uint8_t IdAt(int32_t x, int32_t y) const;      // 0 outside the map
    // Bytes the table of tiles and the tiles held take.
    size_t HeldBytes() const;

    int32_t Width = 0;
    int32_t Height = 0;

private:
    using TTile = std::array<uint8_t, size_t(TileSide) * TileSide>;  // rows from the top

    uint8_t At(int32_t x, int32_t y) const;
    static uint8_t Cell(uint16_t group, uint8_t id);
    // Sets `count` cells of row y from x on, all within the map.
    void FillRun(int32_t y, int32_t x, int32_t count, uint8_t cell);
    TTile& HeldTile(size_t index);

    int32_t TilesAcross = 0;
    std::vector<std::unique_ptr<TTile>> Tiles;  // rows of tiles from the top
};

// The controls' pictures, 0 meaning no picture: never blended onto the page.
// Nearly all of it is 0, so it is kept in square tiles and only the tiles a
// picture or a fill of another colour reached are held; a tile not held is 0
// throughout. Each operation gives exactly the pixels it gives on a whole image.
class TOverlay {
public:
    static constexpr int32_t TileSide = 64;

    // Every pixel 0.
    void Allocate(int32_t width, int32_t height);
    void Clear();
    // As picture.DrawOnto(overlay, x, y).
    void Draw(const TXif& picture, int32_t x, int32_t y);
    // As TXif's FillRect and Outline: inclusive, clipped to the overlay.
    void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TPixel value);
    void Outline(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TPixel value);
    TPixel GetPixel(int32_t x, int32_t y) const;  // 0 outside the overlay
    // As tview's BlendRect from the overlay with 0 as the key: the pixels and
    // the destination's record are those a whole image would give.
    void BlendRect(tview& destination, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy,
                   uint8_t transparency) const;
    // Bytes the tiles held take.
    size_t HeldBytes() const;

    int32_t Width = 0;
    int32_t Height = 0;

private:
    // Calls part(index, left, top) for each tile, held or not, that the
    // inclusive area reaches within the overlay, with the tile's corner.
    template <typename Part>
    void ForEachTile(int64_t x1, int64_t y1, int64_t x2, int64_t y2, Part part) const;
    TXif& HeldTile(size_t index, int32_t left, int32_t top);

    int32_t TilesAcross = 0;
    std::vector<std::unique_ptr<TXif>> Tiles;
};

extern TClickMap ClickMap;
extern TOverlay ControlOverlay;
// At most one entry per group.
extern std::vector<TClickRect> ClickRects;

// Replaces the click map and the overlay by new images of that size.
void CreateClickMap(int32_t width, int32_t height);
void ClearClickRects();
// The triangle with apex (x0, y0) and its base on row yb from xa to xb.
void AddClickTriangle(int32_t x0, int32_t y0, int32_t xa, int32_t xb, int32_t yb, uint16_t group, uint8_t id);
// The box from (x1, y1) to (x2 - 1, y2 - 1).
void AddClickBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t group, uint8_t id);
// Widens the group's rectangle to take in the given one.
void AddClickRect(uint16_t group, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The group's rectangle, or none; valid until the next rectangle is added.
TClickRect* FindClickRect(uint16_t group);

// Callers pass mapped points; outside the map both give 0.
uint16_t ClickGroupAt(int32_t x, int32_t y);
uint8_t ClickIdAt(int32_t x, int32_t y);
