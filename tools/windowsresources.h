// The files the Windows reader's resource script takes in: the program icon
// (.ico, from the icon drawings at 16 and 32 pixels) and the hand cursor shown
// over links (.cur), drawn here. Both are 32-bit images with an opacity byte.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/interfaceart.h"

struct TCursorArt {
    TInterfaceArt Image;  // 0xAARRGGBB, top-down
    int32_t HotX = 0, HotY = 0;
};

// The hand, 32 x 32: the tip of the raised index finger is the hot spot.
TCursorArt DrawHandCursor();

// An .ico file holding the images (each at most 256 x 256), in the order given.
std::vector<uint8_t> IconFile(const std::vector<TInterfaceArt>& images);
// A .cur file holding the one image with its hot spot.
std::vector<uint8_t> CursorFile(const TCursorArt& cursor);
