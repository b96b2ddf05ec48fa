#!/usr/bin/env bash
# Builds and runs every test: the normal build, the portable reader on a root
# with nothing installed, then the normal suite under AddressSanitizer and
# UndefinedBehaviorSanitizer. Warnings fail the build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build -DLEAFKIT_WERROR=ON
(cd build && ctest --output-on-failure -j "$(nproc)")
scripts/test-portable.sh
scripts/setup.sh build-asan -DLEAFKIT_SANITIZE=ON -DLEAFKIT_BENCH=OFF -DLEAFKIT_WERROR=ON
(cd build-asan && ctest --output-on-failure -j "$(nproc)")
