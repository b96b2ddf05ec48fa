// The Windows system services the desktop backend hands on.
#pragma once

#include <cstdint>
#include <string_view>

namespace plat::win32 {

// Milliseconds since the system started (GetTickCount), wrapping at 32 bits.
uint32_t TickCount();

// Whether a link is one the shell may open: http, https and mailto only.
bool IsWebLink(std::string_view link);
// Hands a web or mail link to the shell's open verb; whether it was taken.
bool OpenWithShell(std::string_view link);

}  // namespace plat::win32
