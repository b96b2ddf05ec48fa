#!/usr/bin/env bash
# Installs what the Windows build and its tests under Wine need (about 1 GB of
# Debian packages, only those missing) and unpacks the bzip2 library sources
# that the Windows build compiles, from Debian's own source package.
# Usage: scripts/setup-windows.sh [folder for the sources, default build-windows-deps]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
source scripts/lib/debsrc.sh

deps=${1:-build-windows-deps}

# Wine runs 32-bit programs with the 32-bit libraries of the i386 architecture.
if add_i386; then apt_update; fi
install_missing "${windows_packages[@]}"

# The library's own sources as Debian ships them, patched; kept between runs.
if ! compgen -G "$deps/bzip2-*/bzlib.c" >/dev/null; then
  fetch_source bzip2 "$deps"
fi
