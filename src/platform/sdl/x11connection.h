// SDL's connection to the X server, for the parts of the desktop backend that
// speak X themselves; only their sources include Xlib.
#pragma once

#include <X11/Xlib.h>

namespace plat::sdl::x11 {

// None when the session is not X11 or the server dropped the connection.
Display* ServerConnection();

}  // namespace plat::sdl::x11
