#!/usr/bin/env bash
# End to end: the hidden controls of the real reader window under Xvfb. The
# pointer moves onto the next-page corner of a spread, the corner fades in, a
# click turns the spread; each time the screen, at the place where the centred
# window must stand, shows exactly what `leafkit-tool render --display` makes
# of that page with the corner hovered at its full opacity.
# Usage: reader_controls.sh LEAFKIT-TOOL READER BOOK [openbox]
# READER has BOOK attached; with "openbox" the run happens under that window
# manager. Exits 77 (skipped) when the X tools (or openbox) are missing.
set -euo pipefail
tool=$1 reader=$2 book=$3 manager=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/xsession.sh"

skip_unless_installed Xvfb xdotool import compare convert ${manager:+"$manager"}

screen_w=1280 screen_h=1024
next_group=2 next_opacity=50  # the next-page corner and the opacity it fades in to

begin_session

info_field() { "$tool" info "$book" | sed -n "s/^  \"$1\": \(-\?[0-9]*\),\?$/\1/p"; }
width=$(info_field width) height=$(info_field height)
[[ -n "$width" && -n "$height" ]] || fail "leafkit-tool info gives no page size"
# A spread window is as wide as the book and centred on the screen.
left=$((screen_w / 2 - width / 2)) top=$((screen_h / 2 - height / 2))

start_xvfb "${screen_w}x${screen_h}x24"
[[ -n "$manager" ]] && start_window_manager "$manager"
start_reader "$reader" "$work" || fail "no reader window"
window=$READER_WINDOW

# Keeps the hovered corner shown: a move within it starts its 4 s again.
nudge=0
keep_shown() {
  nudge=$((1 - nudge))
  xdotool mousemove $((left + width - 12 - nudge)) $((top + height - 12))
}

# Whether the screen where the window must stand equals the picture, and the
# window is found there too.
screen_shows() {
  local expected=$1 x y w h
  read -r x y w h < <(window_geometry "$window")
  [[ "$x $y $w $h" == "$left $top $width $height" ]] || return 1
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop "${width}x${height}+${left}+${top}" +repage "$work/window.png"
  compare -metric AE "$work/window.png" "$expected" "$work/diff.png" 2>/dev/null
}
shows() {
  keep_shown
  screen_shows "$1"
}
expect_display() {
  local page=$1 what=$2
  "$tool" render "$book" --page "$page" --out "$work/display-$page.png" \
    --display --hover "$next_group" --alpha "$next_opacity" || fail "render --display of page $page failed"
  wait_until 15 shows "$work/display-$page.png" ||
    fail "$what: the screen at ($left, $top) does not show page $page with the corner at $next_opacity %" \
      "(window at $(window_geometry "$window"))"
  echo "ok: $what"
}

xdotool windowfocus "$window" key Down  # onto the first spread, full width
"$tool" render "$book" --page 1 --out "$work/page-1.png"
wait_until 10 screen_shows "$work/page-1.png" || fail "Down did not show the first spread at ($left, $top)"

xdotool mousemove $((left + width - 12)) $((top + height - 12))
expect_display 1 "the next-page corner fades in over the spread"
xdotool click 1
expect_display 3 "a click on the corner turns to the next spread under the shown corner"

xdotool windowfocus "$window" key F4
wait_until 10 bash -c "! kill -0 $READER_PID 2>/dev/null" || fail "F4 did not end the reader"
wait "$READER_PID" || fail "the reader exited with status $?"
READER_PID=
echo "ok: F4 ends the reader"
