// The click map: an image of the view's size in which every control's area
// holds id * 65536 + group, 0 where there is no control.
#pragma once

#include <cstdint>

#include "graphics/xif3.h"

extern TXif ClickMap;

// Callers pass mapped points; outside the map both give 0.
uint16_t ClickGroupAt(int32_t x, int32_t y);
uint8_t ClickIdAt(int32_t x, int32_t y);
