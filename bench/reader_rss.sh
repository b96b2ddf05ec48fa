#!/usr/bin/env bash
# Peak resident size of the real reader on the bundled book under Xvfb: the
# reader starts (information window, welcome box), turns through every page
# with Down, fades the next-page corner in, goes back to the first page and
# ends with F4. Prints the peak RSS in MB as /usr/bin/time reports it; with
# READER_RSS_DETAIL=1 also where the resident pages lie just before F4, from
# /proc/PID/smaps: anonymous memory (the heap and other private pages), the
# reader's own file, the shared libraries, and shared memory (the window's
# framebuffer, which SDL keeps in an X shared-memory segment), then the
# resident kB of each library and data file mapped.
# Usage: bench/reader_rss.sh [BUILD-DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/lib/xsession.sh"
source "$here/lib/guidesession.sh"
guide_session_begin reader_rss "$build" /usr/bin/time

# The resident kB of a process by kind of mapping, from its smaps, with the
# part of each that is private to it and not backed by a file (written pages).
resident_detail() {
  awk -v reader="$(readlink -f "$reader")" '
    /^[0-9a-f]+-[0-9a-f]+ / {
      name = $6
      if (name == "" || name ~ /^\[/) kind = "heap and anonymous"
      else if (name ~ /^\/SYSV/) kind = "shared memory"
      else if (name == reader) kind = "the reader file"
      else kind = "libraries and data files"
    }
    /^Rss:/ { rss[kind] += $2 }
    /^Anonymous:/ { anon[kind] += $2 }
    END { for (k in rss) printf "  %-26s %6d kB, %6d kB of it anonymous\n", k, rss[k], anon[k] }' "/proc/$1/smaps" | sort
  awk -v reader="$(readlink -f "$reader")" '
    /^[0-9a-f]+-[0-9a-f]+ / { name = ($6 ~ /^\// && $6 !~ /^\/SYSV/ && $6 != reader) ? $6 : "" }
    /^Rss:/ && name != "" { rss[name] += $2 }
    END { for (n in rss) printf "    %6d kB  %s\n", rss[n], n }' "/proc/$1/smaps" | sort -rn
  grep -E '^(VmHWM|VmRSS)' "/proc/$1/status" | sed 's/^/  /'
}

# One session; prints its peak RSS in KB.
session() {
  rm -rf "$work/config"
  XDG_CONFIG_HOME=$work/config /usr/bin/time -f %M -o "$work/rss" "$reader" 2>"$work/reader.err" &
  READER_PID=$!
  local window
  window=$(guide_session_window 30)
  guide_session_walk "$window" true
  [[ "${READER_RSS_DETAIL:-0}" == 1 ]] && resident_detail "$(pgrep -P "$READER_PID" -x leafkit)" >&2
  xdotool windowfocus "$window" key F4
  wait "$READER_PID" || true
  READER_PID=
  cat "$work/rss"
}

for ((run = 0; run < runs; run++)); do
  kb=$(session)
  printf 'peak RSS of the reader: %d.%d MB\n' $((kb / 1024)) $(((kb % 1024) * 10 / 1024))
done
