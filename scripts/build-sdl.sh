#!/usr/bin/env bash
# Builds the SDL2 that every Linux build links statically (cmake/sdl.cmake),
# from Debian's own patched sources: video only (X11 and Wayland, their client
# libraries opened at run time), no audio, joystick, haptics, sensors, GL,
# D-Bus or renderer (the backend writes the window's framebuffer itself), and
# of X11's extensions none that the backend does not use (XInput2, XFixes,
# the screen saver's). Linked statically and tested with the SDL it carries, a program
# needs no dynamic API: its table of every function would keep all of SDL
# linked in, and with it gone and each function in a section of its own the
# linker leaves out what the program never calls. The result is kept in
# PREFIX, shared by the build folders, and rebuilt only when these options
# change.
# Usage: scripts/build-sdl.sh [PREFIX, default build-deps/sdl2]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
source scripts/lib/debsrc.sh

prefix=$(realpath -m "${1:-build-deps/sdl2}")
deps=$(dirname "$prefix")
# Build folders configured side by side wait for the one building SDL.
mkdir -p "$deps"
exec 9>"$deps/sdl2.lock"
flock 9

options=(
  -DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_STATIC_PIC=ON
  -DSDL_TEST=OFF -DSDL_TESTS=OFF -DSDL2_DISABLE_SDL2MAIN=ON -DSDL2_DISABLE_UNINSTALL=ON
  -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF
  -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_KMSDRM=OFF -DSDL_DIRECTFB=OFF
  -DSDL_RPI=OFF -DSDL_VIVANTE=OFF -DSDL_OFFSCREEN=OFF -DSDL_DBUS=OFF -DSDL_IBUS=OFF -DSDL_LIBUDEV=OFF
  -DSDL_LIBSAMPLERATE=OFF -DSDL_RENDER=OFF -DSDL_X11=ON -DSDL_X11_SHARED=ON
  -DSDL_X11_XINPUT=OFF -DSDL_X11_XFIXES=OFF -DSDL_X11_XSCRNSAVER=OFF
  -DSDL_WAYLAND=ON -DSDL_WAYLAND_SHARED=ON -DSDL_WAYLAND_LIBDECOR=ON -DSDL_WAYLAND_LIBDECOR_SHARED=ON
  "-DCMAKE_C_FLAGS=-ffunction-sections -fdata-sections"
)
stamp="$prefix/leafkit-options"
settings="${options[*]} (no dynamic API)"
if [[ -f "$prefix/lib/libSDL2.a" && "$(cat "$stamp" 2>/dev/null)" == "$settings" ]]; then
  exit 0
fi

# SDL's build needs the headers of the display libraries it opens later.
install_missing "${sdl_packages[@]}"
sources="$deps/sdl2-source"
if ! compgen -G "$sources/libsdl2-*/CMakeLists.txt" >/dev/null; then
  echo "build-sdl: fetching Debian's SDL2 sources" >&2
  fetch_source libsdl2 "$sources"
fi
source_dir=$(compgen -G "$sources/libsdl2-*/CMakeLists.txt" | head -n1 | xargs dirname)
# SDL turns its dynamic API off only where its header says so.
sed -i 's/^#define SDL_DYNAMIC_API 1$/#define SDL_DYNAMIC_API 0/' "$source_dir/src/dynapi/SDL_dynapi.h"
build="$deps/sdl2-build"
rm -rf "$build" "$prefix"
echo "build-sdl: building SDL2 (video only) into $prefix" >&2
if ! { cmake -G Ninja -S "$source_dir" -B "$build" -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" &&
  cmake --build "$build" -j "$(nproc)" && cmake --install "$build"; } >"$deps/sdl2-build.log" 2>&1; then
  tail -40 "$deps/sdl2-build.log" >&2
  echo "build-sdl: failed, see $deps/sdl2-build.log" >&2
  exit 1
fi
if nm "$prefix/lib/libSDL2.a" 2>/dev/null | grep -q ' T SDL_DYNAPI_entry$'; then
  echo "build-sdl: SDL2 was built with its dynamic API; see $source_dir/src/dynapi/SDL_dynapi.h" >&2
  exit 1
fi
printf '%s' "$settings" >"$stamp"
rm -rf "$build"
