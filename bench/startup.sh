#!/usr/bin/env bash
# Start-up of readers under Xvfb: from exec to the information window on the
# screen, and to the first page painted (which waits for the information
# window's minimum time). Each reader runs once to warm the caches and store
# its settings, then RUNS times; prints the median of each figure in ms. The
# screen is polled with xdotool, some tens of ms a round.
# Usage: bench/startup.sh READER... (RUNS=5 by default)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/lib/xsession.sh"
runs=${RUNS:-5}

begin_session
start_xvfb 1280x1024x24

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Runs the reader once; prints "info page" in ms after exec.
one_run() {
  local reader=$1 start info= page=
  start=$(now_ms)
  XDG_CONFIG_HOME=$work/config-$(basename "$reader") "$reader" 2>/dev/null &
  READER_PID=$!
  while [[ -z "$page" ]] && ((SECONDS < 60)); do
    if [[ -z "$info" ]] && has_visible_window '^Information$'; then info=$(($(now_ms) - start)); fi
    local welcome
    welcome=$(visible_window '^Congratulations!$' || true)
    if [[ -n "$welcome" ]]; then xdotool windowfocus "$welcome" key Return; fi
    local window
    window=$(visible_window "$READER_CAPTION" || true)
    if [[ -n "$window" ]] && window_painted "$window"; then page=$(($(now_ms) - start)); fi
  done
  kill "$READER_PID"
  wait "$READER_PID" 2>/dev/null || true
  READER_PID=
  echo "${info:-0} $page"
}

# Runs alternate between the readers, so that they share the machine's load.
for reader in "$@"; do one_run "$reader" >/dev/null; done
declare -A results
for ((i = 0; i < runs; ++i)); do
  for reader in "$@"; do results[$reader]+="$(one_run "$reader")"$'\n'; done
done
for reader in "$@"; do
  figures=${results[$reader]}
  echo "$reader: information window $(cut -d' ' -f1 <<<"$figures" | sed '/^$/d' | median) ms," \
    "first page $(cut -d' ' -f2 <<<"$figures" | sed '/^$/d' | median) ms (median of $runs)"
done
