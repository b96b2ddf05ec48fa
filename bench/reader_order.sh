#!/usr/bin/env bash
# Writes cmake/reader-order.txt, the functions the desktop reader runs in a
# session, for the link to lay out side by side (lld's symbol ordering): the
# kernel maps a program's code in 64 kB windows around each page run, so code
# run once in a while among code never run costs whole windows. The session is
# the one bench/reader_rss.sh measures (information window and welcome box,
# every page forwards, the next-page corner faded in, every page back, F4),
# under callgrind, with the reader left to finish its work after each step.
# Functions renamed since are only left where the link puts them anyway, so a
# stale list costs memory, never correctness.
# Usage: bench/reader_order.sh [BUILD-DIR]
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
order=$here/../cmake/reader-order.txt
source "$here/../scripts/lib/xsession.sh"
source "$here/lib/guidesession.sh"
guide_session_begin reader_order "$build" valgrind

# The reader has used no processor time for a quarter of a second.
last_ticks=
reader_settled() {
  local ticks
  ticks=$(awk '{print $14 + $15}' "/proc/$READER_PID/stat")
  if [[ "$ticks" == "$last_ticks" ]]; then return 0; fi
  last_ticks=$ticks
  sleep 0.25
  return 1
}
settle() { last_ticks=; wait_until 120 reader_settled || fail "the reader did not settle"; }

XDG_CONFIG_HOME=$work/config valgrind -q --tool=callgrind --demangle=no --callgrind-out-file="$work/calls" \
  "$reader" 2>"$work/reader.err" &
READER_PID=$!
window=$(guide_session_window 300)
settle
guide_session_walk "$window" settle
xdotool windowfocus "$window" key F4 2>/dev/null  # the window may be gone before xdotool is done with it
wait "$READER_PID" || true
READER_PID=

# Every function of the reader's own file that ran, once each, as the link
# names it (a recursive call's "'2" suffix dropped), sorted: all of them run,
# so their order among themselves matters little, and a new list differs from
# the last only where the code did.
awk -v program="$(readlink -f "$reader")" '
  match($0, /^c?ob=\([0-9]+\)/) {
    id = substr($0, RSTART, RLENGTH); sub(/^c/, "", id)
    if (length($0) > RLENGTH) objects[id] = substr($0, RLENGTH + 2)
    if ($0 !~ /^c/) current = objects[id]
    next
  }
  match($0, /^c?fn=\([0-9]+\)/) {
    id = substr($0, RSTART, RLENGTH); sub(/^c/, "", id)
    if (length($0) > RLENGTH) functions[id] = substr($0, RLENGTH + 2)
    if ($0 ~ /^c/ || current != program) next
    name = functions[id]; sub(/\047[0-9]+$/, "", name)
    if (name !~ /^0x/) print name
  }' "$work/calls" | LC_ALL=C sort -u > "$order"
echo "reader_order: $(wc -l < "$order") functions in $order"
