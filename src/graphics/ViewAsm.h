// Run routines: the only per-pixel loops of the image row operations. Each works
// on n consecutive pixels at raw addresses; n of 0 or less does nothing.
#pragma once

#include <cstdint>

using TPixel = uint32_t;  // 0x00RRGGBB: blue in the low byte; the fourth byte carries no colour

void FillRun(TPixel value, TPixel* destination, int32_t n);
void CopyRun(const TPixel* source, TPixel* destination, int32_t n);
// Copies each source pixel that differs from key (all 32 bits compared).
void KeyedCopyRun(const TPixel* source, TPixel* destination, int32_t n, TPixel key);
// Per colour byte: d * a / 256 + s * (256 - a) / 256, each quotient truncated;
// key-valued source pixels leave the destination; its fourth byte is kept.
void BlendRun(const TPixel* source, TPixel* destination, int32_t n, uint8_t transparency, TPixel key);
// Swaps pixel i with pixel n - 1 - i.
void ReverseRun(TPixel* run, int32_t n);
