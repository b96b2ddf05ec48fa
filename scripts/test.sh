#!/usr/bin/env bash
# Builds and runs every test: the normal build, the portable reader on a root
# with nothing installed, the Windows reader under Wine, the normal suite
# under AddressSanitizer and UndefinedBehaviorSanitizer, then a bounded run of
# every fuzz target. Warnings fail the build. CI runs exactly this.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
source scripts/lib/debsrc.sh
fuzz_seconds=30

install_all_packages

# start_beside COMMAND...: runs a build at the lowest priority beside the
# tests that follow, which spend much of their time waiting on X servers and
# Wine and take back the cores whenever they need them; `beside` holds its
# pid. Its own process group (job control on while it starts), so that it
# ends with this script; the same session, as a new one would share the cores
# equally whatever its priority.
start_beside() {
  set -m
  nice -n 19 "$@" &
  beside=$!
  set +m
  trap 'kill -- -"$beside" 2>/dev/null || true' EXIT
}

scripts/setup.sh build -DLEAFKIT_WERROR=ON
start_beside scripts/setup.sh build-asan -DLEAFKIT_SANITIZE=ON -DLEAFKIT_BENCH=OFF -DLEAFKIT_WERROR=ON

(cd build && ctest --output-on-failure -j "$(nproc)")
scripts/test-portable.sh
scripts/setup-windows.sh  # mingw-w64 and Wine, so that the Windows tests run rather than skip
scripts/test-windows.sh
wait "$beside"
# The fuzz targets likewise beside the sanitizer suite.
start_beside scripts/fuzz.sh --build
(cd build-asan && ctest --output-on-failure -j "$(nproc)")
wait "$beside"
trap - EXIT
scripts/fuzz.sh "$fuzz_seconds"
