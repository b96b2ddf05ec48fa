// The GDI side of the Windows backend: pixel buffers as 32-bit DIB sections
// selected into memory contexts, and the text layer on GDI fonts
// (plat::SystemTextLayer), which draws into those contexts.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/backend.h"
#include "platform/win32/system/winapi.h"

namespace plat::gdi {

// A width x height DIB section, zeroed, rows bottom-up without padding, in a
// memory context of its own; no pixels when GDI refuses.
TBufferMemory AllocateDib(int32_t width, int32_t height);
void ReleaseDib(const TBufferMemory& memory);

// Where the pixels of a view lie in a buffer from AllocateDib (the whole
// buffer or a part of it): its memory context and the view's top-left corner
// there. None for other memory.
struct TDibSource {
    HDC Context = nullptr;
    int32_t Left = 0, Top = 0;
};
std::optional<TDibSource> SourceOf(const TPixelView& view);

// Copies an image to a device (a window's or a printer's context) at (x, y):
// with BitBlt from the memory context of the buffer it lies in, else from its
// bytes.
void CopyToDevice(HDC target, int32_t x, int32_t y, const TPixelView& source);

// The LOGFONT the text layer realises for a font request.
LOGFONTA LogFontOf(const TFontSpec& spec);

}  // namespace plat::gdi
