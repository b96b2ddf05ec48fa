// Pixel buffers the X server reads in place (MIT-SHM): with them a window is
// shown straight from the image the program drew, where SDL's framebuffer
// would hold a second copy of it as large as the window. Each buffer is a
// System V shared-memory segment attached to SDL's connection, its rows
// top-down in memory as an X image's are, handed out with a negative stride;
// the segment is marked for removal once both sides are attached, so none
// outlives the process. Only in an X11 session on a local server with the
// extension and a visual of our pixels (32 bits, blue first); elsewhere, or
// with LEAFKIT_NO_XSHM=1, there are none and SDL's framebuffer shows
// everything. Every call is harmless outside such a session.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "platform/backend.h"

namespace plat::sdl::xshm {

// A buffer in a segment of its own, zeroed; none when the session cannot
// have one (the caller then allocates plain memory).
std::optional<TBufferMemory> Allocate(int32_t width, int32_t height);
// Detaches and frees a buffer Allocate gave, and forgets it as any window's
// picture; false for other memory.
bool Release(const TBufferMemory& memory);

// Puts the part of the window that the source placed at (x, y) covers
// straight from the segment it lies in, and waits until the server has read
// it, so that the program may draw on. Another image goes to a window shown
// from a segment as it is, row by row, and the segment stays its picture to
// put again: such an image (a composition over the segment's picture) is
// shown for a moment and painted again on an expose. False when the window's
// visual is not ours, or for another image onto a window not shown from a
// segment: the caller copies it into SDL's framebuffer then, which keeps it.
bool Put(TWindowId id, SDL_Window* window, int32_t x, int32_t y, const TPixelView& source);

// Puts the window's last segment again, whole, where it stood (the server
// keeps no window's pixels); false when the window has none.
bool PutAgain(TWindowId id, SDL_Window* window);
// The window's picture no longer comes from a segment (a resize, a copy
// shown another way).
void Forget(TWindowId id);
// The window is destroyed.
void ForgetWindow(TWindowId id);

}  // namespace plat::sdl::xshm
