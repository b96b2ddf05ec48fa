#!/usr/bin/env bash
# Builds the portable reader (the preset 'portable', on the SDL2 the default
# build made in build-deps/) and checks that it runs with nothing installed,
# showing the pages the default build's leafkit-tool renders. To keep CI
# short only the reader is built here; the default build's leafkit-tool binds
# the guide to it as `cmake --build --preset portable` does with its own.
# Usage: scripts/test-portable.sh (after scripts/setup.sh build)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
install_missing "${build_packages[@]}"

cmake --preset portable -DLEAFKIT_WERROR=ON >build-portable.log 2>&1 ||
  { tail -30 build-portable.log >&2; echo "test-portable: configuring failed" >&2; exit 1; }
if ! cmake --build --preset portable --target leafkit-bare >>build-portable.log 2>&1; then
  grep -E 'error|Error|needs|loads' -A3 build-portable.log | head -60 >&2
  echo "test-portable: build failed, see build-portable.log" >&2
  exit 1
fi
rm -f build-portable.log
bound=$(mktemp -d)
trap 'rm -rf "$bound"' EXIT
build/leafkit-tool bind build-portable/leafkit-bare build/guide.bin -o "$bound/leafkit" >/dev/null
bash tests/e2e/portable.sh build/leafkit-tool "$bound/leafkit" build/guide.bin build-portable/leafkit-bare
