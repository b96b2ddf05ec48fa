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
(cd build && ctest --output-on-failure -j "$(nproc)")
scripts/test-portable.sh
scripts/setup-windows.sh  # mingw-w64 and Wine, so that the Windows tests run rather than skip
scripts/test-windows.sh
scripts/setup.sh build-asan -DLEAFKIT_SANITIZE=ON -DLEAFKIT_BENCH=OFF -DLEAFKIT_WERROR=ON
(cd build-asan && ctest --output-on-failure -j "$(nproc)")
scripts/fuzz.sh "$fuzz_seconds"
