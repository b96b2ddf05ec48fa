#pragma once

#include <cstdint>
#include <memory>

#include "graphics/xif3.h"

// Nearest-neighbour scaled copy in 16.16 fixed point; plain memory. A size of 0
// gives an empty image.
std::unique_ptr<TXif> ZoomImage(const tview& source, int32_t width, int32_t height);
