#!/usr/bin/env bash
# Builds the 32-bit Windows reader in one command: installs what the Windows
# build needs (scripts/setup-windows.sh), builds the Linux tools it takes its
# icon, cursor and guide from, then cross-builds with mingw-w64.
# Usage: scripts/build-windows.sh [linux-build, default build] [windows-build, default build-windows]
# Makes WINDOWS-BUILD/leafkit.exe (the guide attached), leafkit-bare.exe (no
# book: `leafkit-tool bind` attaches one) and win32_tests.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
host=${1:-build}
windows=${2:-build-windows}
jobs=$(nproc)
source scripts/lib/cmake.sh

scripts/setup-windows.sh
if [[ ! -f "$host/CMakeCache.txt" ]]; then
  source scripts/lib/packages.sh
  install_missing "${build_packages[@]}"
  cmake_generator "$host"
  cmake "${generator[@]}" -S . -B "$host" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$host" -j "$jobs" --target leafkit-tool book-guide >"$host/windows-tools.log" 2>&1 ||
  { tail -40 "$host/windows-tools.log"; echo "build-windows: the Linux tools failed to build" >&2; exit 1; }
cmake_generator "$windows"
cmake --preset windows "${generator[@]}" -B "$windows" -DLEAFKIT_HOST_BUILD="$(realpath "$host")" -DLEAFKIT_WERROR=ON >/dev/null
if ! cmake --build "$windows" -j "$jobs" >"$windows/build.log" 2>&1; then
  grep -E 'error|Error' -A3 "$windows/build.log" | head -80
  echo "build-windows: build failed, see $windows/build.log" >&2
  exit 1
fi
echo "build-windows: $windows/leafkit.exe ($(stat -c %s "$windows/leafkit.exe") bytes)"
