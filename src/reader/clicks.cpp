#include "reader/clicks.h"

TXif ClickMap;

uint16_t ClickGroupAt(int32_t x, int32_t y) { return uint16_t(ClickMap.GetPixel(x, y) & 0xFFFF); }

uint8_t ClickIdAt(int32_t x, int32_t y) { return uint8_t((ClickMap.GetPixel(x, y) >> 16) & 0xFF); }
