#include "platform/backend.h"

namespace plat::sdl {

TBackend* StartDesktop() { return nullptr; }

}  // namespace plat::sdl
