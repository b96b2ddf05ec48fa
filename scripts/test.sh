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

scripts/setup.sh build -DLEAFKIT_WERROR=ON
# The sanitizer build compiles at the lowest priority beside what follows:
# the tests spend much of their time waiting on X servers and Wine, and take
# back the cores whenever they need them. Its own process group (job
# control on while it starts), so that it ends with this script; the same
# session, as a new one would share the cores equally whatever its priority.
set -m
nice -n 19 scripts/setup.sh build-asan -DLEAFKIT_SANITIZE=ON -DLEAFKIT_BENCH=OFF -DLEAFKIT_WERROR=ON &
sanitizer_build=$!
set +m
trap 'kill -- -"$sanitizer_build" 2>/dev/null || true' EXIT

(cd build && ctest --output-on-failure -j "$(nproc)")
scripts/test-portable.sh
scripts/setup-windows.sh  # mingw-w64 and Wine, so that the Windows tests run rather than skip
scripts/test-windows.sh
wait "$sanitizer_build"
# The fuzz targets likewise beside the sanitizer suite.
set -m
nice -n 19 scripts/fuzz.sh --build &
fuzz_build=$!
set +m
trap 'kill -- -"$fuzz_build" 2>/dev/null || true' EXIT
(cd build-asan && ctest --output-on-failure -j "$(nproc)")
wait "$fuzz_build"
trap - EXIT
scripts/fuzz.sh "$fuzz_seconds"
