// The reader's own pictures, carried inside the program rather than the book:
// the turned-up page corners, the close and minimise boxes, the About, print
// and back buttons, and the background of the message boxes. Each is decoded
// once at start-up, before the reader window exists, and kept for the life of
// the process.
#pragma once

#include <cstdint>

#include "graphics/embedblocks.h"
#include "graphics/surfaces.h"
#include "graphics/xif3.h"

// Plain-memory images; the controls only read them.
extern TXif PrevCornerImage;
extern TXif NextCornerImage;
extern TXif CloseImage;
extern TXif MinimiseImage;
extern TXif AboutImage;
extern TXif PrintImage;
extern TXif BackImage;
// The picture every message box draws its text and buttons into.
extern TSurface BoxImage;

// How the three bytes of a stored pixel are ordered.
enum class TByteOrder { BlueGreenRed, RedGreenBlue };

// Decodes every picture in the order above; the first call does the work and
// later calls change nothing, so that what the message boxes drew into
// BoxImage stays.
void LoadInterfaceImages();
bool InterfaceImagesLoaded();

// Makes `image` the width x height picture held in the block: rows from the
// top, three bytes per pixel in `order`, the fourth byte 0. A block that does
// not decompress to exactly width x height x 3 bytes raises std::runtime_error
// naming `name`.
void DecodeInterfaceImage(TXif& image, const char* name, const TEmbeddedBlock& block, int32_t width, int32_t height,
                          TByteOrder order, bool withDC);
