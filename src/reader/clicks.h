// The reader's hidden controls: the click map, an image of the view's size in
// which every control's area holds id * 65536 + group (0 where there is no
// control), so that finding the control under a point is one pixel read
// whatever the shape of its area; the overlay holding the controls' pictures;
// and each group's bounding rectangle, the part of the page its fade redraws.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/xif3.h"

struct TClickRect {
    int32_t Group = 0;
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

extern TXif ClickMap;
// The controls' pictures; 0 means no picture and is never blended onto the page.
extern TXif ControlOverlay;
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
