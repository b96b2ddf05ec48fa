#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then
# configures and builds. Usage: scripts/setup.sh [build-dir] [extra cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
source scripts/lib/cmake.sh

install_missing "${build_packages[@]}"

build=${1:-build}
shift || true
jobs=$(nproc)
cmake_generator "$build"
cmake "${generator[@]}" -S . -B "$build" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
if ! cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1; then
  grep -E 'error|Error' -A3 "$build/build.log" | head -80
  echo "setup: build failed, see $build/build.log" >&2
  exit 1
fi
