// The reader's own pictures, carried inside the program rather than the book:
// the turned-up page corners, the close and minimise boxes, the About, print
// and back buttons, and the background of the message boxes. Each is decoded
// once, before the reader window (or the first box) needs it, and kept for the
// life of the process.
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

// The program icon at its two sizes; the fourth byte of each pixel is its
// opacity (255 opaque), for the desktop to place the icon on any background.
constexpr int32_t ProgramIconSmallSide = 16, ProgramIconLargeSide = 32;
extern TXif ProgramIcon16Image;
extern TXif ProgramIcon32Image;

// How the bytes of a stored pixel are ordered: three colour bytes, or for the
// icon three colour bytes and the opacity.
enum class TByteOrder { BlueGreenRed, RedGreenBlue, BlueGreenRedAlpha };
constexpr int32_t BytesPerPixel(TByteOrder order) { return order == TByteOrder::BlueGreenRedAlpha ? 4 : 3; }

// Decodes every picture in the order above; the first call does the work and
// later calls change nothing, so that what the message boxes drew into
// BoxImage stays.
void LoadInterfaceImages();
bool InterfaceImagesLoaded();
// Decodes the pictures of the reader window's controls only (all but
// BoxImage), for a reader that shows pages and no boxes; a box decodes the
// rest when it opens.
void LoadControlImages();
bool ControlImagesLoaded();
// Decodes the program icon; later calls change nothing.
void LoadProgramIcon();

// Makes `image` the width x height picture held in the block: rows from the
// top, each pixel's bytes in `order`, the fourth byte 0 unless the order
// carries it. A block that does not decompress to exactly width x height
// pixels raises std::runtime_error naming `name`.
void DecodeInterfaceImage(TXif& image, const char* name, const TEmbeddedBlock& block, int32_t width, int32_t height,
                          TByteOrder order, bool withDC);
