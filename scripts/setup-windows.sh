#!/usr/bin/env bash
# Installs what the Windows build and its tests under Wine need (about 1 GB of
# Debian packages, only those missing) and unpacks the bzip2 library sources
# that the Windows build compiles, from Debian's own source package.
# Usage: scripts/setup-windows.sh [folder for the sources, default build-windows-deps]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

deps=${1:-build-windows-deps}

# Wine runs 32-bit programs with the 32-bit libraries of the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup-windows: adding the i386 architecture"
  dpkg --add-architecture i386
  apt-get update -qq
fi
install_missing "${windows_packages[@]}"

# Source entries for the machine's own Debian mirror, made from its package
# entries, so that `apt-get source` finds the bzip2 sources.
has_source_entries() {
  grep -qsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    /etc/apt/sources.list.d/*.sources
}
add_source_entries() {
  local target=/etc/apt/sources.list.d/leafkit-deb-src.sources
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb/ && !/security/ { sub(/Types:[^\n]*/, "Types: deb-src"); print; exit }' \
      /etc/apt/sources.list.d/debian.sources >"$target"
  else
    sed -n 's/^deb \(\[[^]]*\] \)\?\([^ ]*\) \([a-z]*\) \(.*\)$/deb-src \1\2 \3 \4/p' /etc/apt/sources.list |
      grep -v security | head -n1 >/etc/apt/sources.list.d/leafkit-deb-src.list
    target=/etc/apt/sources.list.d/leafkit-deb-src.list
  fi
  [[ -s "$target" ]] || { echo "setup-windows: no Debian package entry to make a source entry from" >&2; exit 1; }
  echo "setup-windows: added $target"
  apt-get update -qq
}

# The library's own sources as Debian ships them, patched; kept between runs.
if ! compgen -G "$deps/bzip2-*/bzlib.c" >/dev/null; then
  has_source_entries || add_source_entries
  rm -rf "$deps"
  mkdir -p "$deps"
  (cd "$deps" && apt-get source -qq bzip2 >/dev/null 2>source.log) ||
    { cat "$deps/source.log" >&2; echo "setup-windows: cannot fetch the bzip2 sources" >&2; exit 1; }
fi
