// What the desktop backend needs of an X11 session beyond what SDL offers: the
// pointer where it is now, a raise that asks for no activation, the borderless
// hint set even before a window manager runs, and staying alive when another
// client destroys our window or the server drops our connection. Every call is
// harmless (and answers "no") when the session is not X11.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace plat::sdl::x11 {

// After SDL_Init: whether SDL talks to an X server, and if so errors on
// windows that are gone no longer end the process.
bool StartSession();
// For every new window, before its border is changed.
void AdoptWindow(SDL_Window* window);

// The pointer on the screen, asked of the server now.
std::optional<TPoint> PointerPosition();
// Raises the window in the stacking order without asking for the input focus.
bool Raise(SDL_Window* window);

// The X window of an SDL window (0 when not X11).
uint64_t NativeWindow(SDL_Window* window);
// Whether StartSession found an X server.
bool InSession();

// SDL_SYSWMEVENT events report what the server did; the window another
// client destroyed, if this event says so.
std::optional<uint64_t> DestroyedWindow(const SDL_Event& event);

// A pointer motion as the server reported it, relative to the window it was
// reported for. SDL drops motions that leave the pointer where it was
// relative to the window, which is every motion of a window dragged along
// with the pointer; the server's own events have them all.
struct TPointerMotion {
    uint64_t Window = 0;
    int32_t X = 0, Y = 0;
};
std::optional<TPointerMotion> PointerMotion(const SDL_Event& event);
// Whether the server dropped the connection (xkill): the windows are gone.
bool ConnectionLost();

}  // namespace plat::sdl::x11
