#!/usr/bin/env bash
# Whole-process timings of leafkit-tool, each a fresh process pinned to one
# core: the process start alone (--version), and the render of one page to PNG
# of two books: the bundled guide (a spread on a paper texture) and the GPL-3
# text laid out at 680 x 450 in 11 points (published here from the system's
# copy of the licence). Prints the median, the fastest and the slowest of RUNS
# runs in milliseconds, with /bin/true started the same way as the floor of
# what starting any process costs here, and the peak resident size of each
# render.
# Usage: bench/coldstart.sh [BUILD-DIR] [RUNS] [CORE]
set -euo pipefail
build=${1:-build}
runs=${2:-101}
core=${3:-2}
tool=$build/leafkit-tool
guide=$build/guide.bin
licence=/usr/share/common-licenses/GPL-3
for needed in "$tool" "$guide"; do
  [[ -e "$needed" ]] || { echo "coldstart: $needed is missing; build first" >&2; exit 1; }
done
command -v taskset >/dev/null || { echo "coldstart: taskset (util-linux) is missing" >&2; exit 1; }
# The script itself runs on the core, so every process it starts does too and
# no pinning program is started per run.
if [[ "${COLDSTART_PINNED:-}" != "$core" ]]; then
  COLDSTART_PINNED=$core exec taskset -c "$core" "$0" "$build" "$runs" "$core"
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Microseconds of wall time of one run, from bash's own clock (no process is
# started to read it).
micros() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  local end=$EPOCHREALTIME
  echo $((${end/./} - ${start/./}))
}

# "median fastest slowest" in milliseconds of RUNS runs, after one run that
# brings the files into the page cache.
measure() {
  "$@" >/dev/null
  local i samples=()
  for ((i = 0; i < runs; i++)); do samples+=("$(micros "$@")"); done
  printf '%s\n' "${samples[@]}" | sort -n |
    awk '{ v[NR] = $1 } END { printf "median %.2f ms, fastest %.2f, slowest %.2f (%d runs)", v[int((NR + 1) / 2)] / 1000, v[1] / 1000, v[NR] / 1000, NR }'
}

peak_rss() {
  [[ -x /usr/bin/time ]] || return 0
  local kb
  kb=$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n1)
  printf ', peak RSS %d.%d MB' $((kb / 1024)) $(((kb % 1024) * 10 / 1024))
}

render() {
  local book=$1 page=$2
  local command=("$tool" render "$book" --page "$page" --out "$out/page.png")
  echo "$(measure "${command[@]}")$(peak_rss "${command[@]}")"
}

echo "floor, /bin/true:             $(measure /bin/true)"
echo "process start, --version:     $(measure "$tool" --version)"
echo "render guide page 7 to PNG:   $(render "$guide" 7)"
if [[ -r "$licence" ]]; then
  # Markdown's marks in the plain text are blanked so it reads as paragraphs.
  {
    printf -- '---\ntitle: GPL-3\nlayout: single\npage-width: 680\npage-height: 450\n'
    printf -- 'margin-top: 30\nmargin-bottom: 50\nmargin-left: 40\nmargin-right: 40\nfont-size: 11\nhyphenate: no\n---\n\n'
    sed -e 's/[*_#<>`\\]/ /g' "$licence"
  } >"$out/gpl3.md"
  "$tool" publish "$out/gpl3.md" -o "$out/gpl3.bin" -q
  echo "render GPL-3 page 5 to PNG:   $(render "$out/gpl3.bin" 5)"
fi
echo "shared libraries loaded:      $(ldd "$tool" | wc -l)"
