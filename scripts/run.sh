#!/usr/bin/env bash
# Sets up and builds, then opens the reader on its bundled book. On a machine
# without a display the reader runs on a private Xvfb server: once its page
# shows, a screenshot of the screen is saved, its path printed, and the reader
# ends.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
reader=$PWD/build/leafkit
[[ -x "$reader" ]] || { echo "run: $reader was not built" >&2; exit 1; }

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$reader"
fi

source scripts/lib/xsession.sh
session=$(mktemp -d)
reader_pid=
finish() {
  [[ -n "$reader_pid" ]] && kill "$reader_pid" 2>/dev/null
  stop_xvfb
  rm -rf "$session"
}
trap finish EXIT

start_xvfb 1280x1024x24
# A throwaway settings folder: the user's own remembered page and welcome
# state stay untouched, and the book opens on its cover.
XDG_CONFIG_HOME=$session "$reader" &
reader_pid=$!

caption=' - leafKit$'
reader_visible() {
  local welcome
  welcome=$(visible_window '^Congratulations!$')
  if [[ -n "$welcome" ]]; then  # the welcome box of a first start
    xdotool windowfocus "$welcome" key Return
  fi
  kill -0 "$reader_pid" 2>/dev/null || { echo "run: the reader ended early" >&2; exit 1; }
  has_visible_window "$caption"
}
wait_until 30 reader_visible || { echo "run: the reader window did not appear" >&2; exit 1; }
window=$(visible_window "$caption")
wait_until 10 window_painted "$window" || { echo "run: the page was not painted" >&2; exit 1; }

shot=$PWD/build/screenshot.png
import -window root "$shot"
xdotool windowfocus "$window" key F4
wait_until 5 bash -c "! kill -0 $reader_pid 2>/dev/null" || kill "$reader_pid" 2>/dev/null || true
wait "$reader_pid" 2>/dev/null || true
reader_pid=
echo "$shot"
