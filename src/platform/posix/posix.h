// The POSIX services the Linux backends share: the tick count, the desktop's
// link opener, and where the per-user settings live.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat::posix {

// Milliseconds since the system started (CLOCK_MONOTONIC), wrapping at 32 bits.
uint32_t MonotonicMilliseconds();

// Starts xdg-open detached with the link as its one argument; whether it started.
bool SpawnOpener(std::string_view link);

// $XDG_CONFIG_HOME/leafkit when XDG_CONFIG_HOME is an absolute path, else
// ~/.config/leafkit; empty when there is no home folder either.
std::string SettingsFolder();

// The one file of a store kept in folder, and what a write leaves beside it.
inline constexpr std::string_view StoreFileName = "settings";
inline constexpr std::string_view LockFileName = "settings.lock";
inline constexpr std::string_view CorruptCopyName = "settings.corrupt";
// A store larger than this is taken for damaged: it reads as empty.
inline constexpr size_t MaxStoreBytes = 16u << 20;

}  // namespace plat::posix
