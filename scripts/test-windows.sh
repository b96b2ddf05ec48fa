#!/usr/bin/env bash
# Builds the Windows reader (scripts/build-windows.sh) and runs its tests
# under Wine on a private X server: the backend's unit tests, then the reader
# end to end (tests/wine/reader_wine.sh), bare and under openbox. Says so and
# succeeds when the machine has no Wine for 32-bit programs.
# Usage: scripts/test-windows.sh [linux-build] [windows-build]
set -euo pipefail
cd "$(dirname "$0")/.."
host=${1:-build}
windows=${2:-build-windows}
source scripts/lib/wine.sh
source scripts/lib/xsession.sh

if ! wine_runs_32bit; then
  echo "test-windows: SKIPPED: Wine for 32-bit programs is not installed (scripts/setup-windows.sh installs it)"
  exit 0
fi
scripts/build-windows.sh "$host" "$windows"

# The unit tests: their report file says how they went (Wine's exit status
# can be 0 when a 32-bit program never ran).
begin_session
trap 'end_wine; end_session' EXIT
start_xvfb
make_wine_prefix "$work/prefix" || fail "the Wine prefix could not be made"
cp "$windows/win32_tests.exe" "$work/"
(cd "$work" && wine win32_tests.exe --gtest_output=xml:win32_tests.xml) || true
[[ -f "$work/win32_tests.xml" ]] || fail "the Windows unit tests wrote no report"
grep -q '<testsuites tests="[1-9][0-9]*" failures="0" disabled="0" errors="0"' "$work/win32_tests.xml" ||
  fail "the Windows unit tests failed"
echo "test-windows: the Windows unit tests passed"
end_wine
trap - EXIT
end_session

for manager in "" openbox; do
  echo "test-windows: the reader under Wine, ${manager:-bare}"
  tests/wine/reader_wine.sh "$host/leafkit-tool" "$windows/leafkit.exe" "$windows/leafkit-bare.exe" "$host/guide.bin" $manager
done
echo "test-windows: passed"
