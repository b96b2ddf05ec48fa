#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for a bounded time
# from its seed corpus, side by side as far as the cores allow. A crash, a
# sanitizer report, a timeout or a process over the RSS limit fails; the
# input that did it is left in build-fuzz/artifacts/.
# Usage: scripts/fuzz.sh [seconds per target, default 60]
#        scripts/fuzz.sh --build (builds the targets and runs none)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
source scripts/lib/cmake.sh

seconds=${1:-60}
targets=(reader decoders settings)
# The dictionary of each target's format.
declare -A dictionaries=([reader]=container [decoders]=container [settings]=settings)
install_missing "${build_packages[@]}" "${fuzz_packages[@]}"

build=build-fuzz
bin=$build/fuzz
cmake_generator "$build"
CC=clang-14 CXX=clang++-14 cmake "${generator[@]}" -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-gline-tables-only \
  -DLEAFKIT_FUZZ=ON -DLEAFKIT_SANITIZE=ON -DLEAFKIT_BENCH=OFF >/dev/null
if ! cmake --build "$build" -j "$(nproc)" --target fuzz_seeds "${targets[@]/#/fuzz_}" >"$build/build.log" 2>&1; then
  grep -E 'error|Error' -A3 "$build/build.log" | head -80
  echo "fuzz: build failed, see $build/build.log" >&2
  exit 1
fi
[[ "$seconds" != --build ]] || exit 0

# Seeds from the writer, then every input that ever failed.
rm -rf "$build/corpus" "$build/artifacts" "$build/logs"
"$bin/fuzz_seeds" "$build/corpus"
for target in "${targets[@]}"; do
  mkdir -p "$build/artifacts/$target" "$build/logs"
  if compgen -G "tests/hostile/regressions/$target/*" >/dev/null; then
    cp tests/hostile/regressions/"$target"/* "$build/corpus/$target/"
  fi
done

# The book's memory budget, and room for the sanitizers' shadow and quarantine
# and the platform's fonts.
rss_limit=$(( $("$bin/fuzz_seeds" --budget-mb) + 256 ))
# Leaks are looked for once, when a target ends, rather than after every input
# (which runs each input twice).
export ASAN_OPTIONS=quarantine_size_mb=64:detect_leaks=1
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14

run_target() {
  local target=$1
  "$bin/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb="$rss_limit" -detect_leaks=0 \
    -dict="fuzz/${dictionaries[$target]}.dict" -print_final_stats=1 -artifact_prefix="$build/artifacts/$target/" \
    "$build/corpus/$target" >"$build/logs/$target.log" 2>&1
}

# As many side by side as there are cores, in order; each waits for the one
# that started a round of cores before it.
started=$(date +%s)
cores=$(nproc)
declare -A pids=() statuses=()
for i in "${!targets[@]}"; do
  if (( i >= cores )); then
    earlier=${targets[i - cores]}
    wait "${pids[$earlier]}" && statuses[$earlier]=0 || statuses[$earlier]=$?
  fi
  run_target "${targets[i]}" &
  pids[${targets[i]}]=$!
done
failed=0
for target in "${targets[@]}"; do
  if [[ -z ${statuses[$target]:-} ]]; then
    wait "${pids[$target]}" && statuses[$target]=0 || statuses[$target]=$?
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$target.log" | grep -o '[0-9]*$' || echo '?')
  peak=$(grep -o 'stat::peak_rss_mb: *[0-9]*' "$build/logs/$target.log" | grep -o '[0-9]*$' || echo '?')
  if (( statuses[$target] == 0 )); then
    echo "fuzz: $target: ok, $runs executions in ${seconds}s, peak RSS $peak MB (limit $rss_limit MB)"
  else
    failed=1
    echo "fuzz: $target: FAILED (exit ${statuses[$target]}) after $runs executions" >&2
    grep -E 'ERROR|runtime error|Test unit written|SUMMARY|Timeout|out-of-memory' "$build/logs/$target.log" | head -20 >&2
    echo "fuzz: see $build/logs/$target.log" >&2
  fi
done
echo "fuzz: ${#targets[@]} targets in $(( $(date +%s) - started ))s"
exit "$failed"
