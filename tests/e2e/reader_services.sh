#!/usr/bin/env bash
# End to end: the reader's services on the real window under Xvfb, bare and
# under a window manager (openbox), each time with a fresh settings folder:
# the information window and the welcome box of a first start where they
# stand on the screen, the program icon, the page remembered across a close
# and across a SIGKILL, and the one box of a reader whose book cannot be opened.
# Usage: reader_services.sh LEAFKIT-TOOL READER BARE-READER BOOK [openbox]
# READER has BOOK attached, BARE-READER has none; with "openbox" the run
# happens under that window manager. Exits 77 (skipped) when the X tools (or
# openbox) are missing.
set -euo pipefail
tool=$1 reader=$2 bare=$3 book=$4 manager=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/xsession.sh"
source "$here/pages.sh"

skip_unless_installed Xvfb xdotool import compare convert xprop ${manager:+"$manager"}
session=${manager:-bare}

screen_width=1280 screen_height=1024
box_width=390 box_height=158
box_x=$((screen_width / 2 - box_width / 2)) box_y=$((screen_height / 2 - 60))
box_frame=186,186,186  # the box picture's rule, where the buttons take their colour
welcome_caption='^Congratulations!$'

begin_session

# Starts a reader on the session's settings folder without waiting for it.
launch() {
  XDG_CONFIG_HOME=$config "$1" 2>>"$work/reader.err" &
  READER_PID=$!
}

reader_running() { kill -0 "$READER_PID" 2>/dev/null; }
reader_ended() { ! reader_running; }

# Waits for the reader to end and expects the status.
expect_end() {
  local what=$1 expected=$2 status=0
  wait_until 10 reader_ended || fail "$session: $what did not end the reader"
  wait "$READER_PID" || status=$?
  READER_PID=
  ((status == expected)) || fail "$session: after $what the reader exited with status $status, not $expected"
}

box_shown() {
  reader_running || fail "$session: the reader ended: $(cat "$work/reader.err")"
  has_visible_window "$1"
}

# One look at the box: where the window with the caption stands and one
# screenshot of the place boxes take. Sets box, and observed and pixels
# while the window is there.
look_at_box() {
  box=$(visible_window "$1")
  [[ -n "$box" ]] || return 1
  observed=$(window_geometry "$box")
  pixels=$(import -window root -crop "${box_width}x${box_height}+${box_x}+${box_y}" -depth 8 txt:- 2>/dev/null |
    awk -v frame="12,12:" -v centre="$((box_width / 2)),$((box_height / 2)):" \
      '$1 == frame || $1 == centre { sub(/^[^(]*\(/, ""); sub(/\).*/, ""); printf "%s ", $0 }')
}

# The box stands centred, its top 60 pixels above the middle of the screen,
# and the screen shows it there: its rule at (12, 12) and a painted middle.
box_in_place() {
  look_at_box "$1" || return 1
  [[ "$observed" == "$box_x $box_y $box_width $box_height " ]] || return 1
  local rule middle
  read -r rule middle <<<"$pixels"
  [[ "$rule" == "$box_frame" && -n "$middle" && "$middle" != "0,0,0" ]]
}

# The information window goes after a second and a half, and a window
# manager may show a window a moment before its picture: every round looks
# afresh, so a short-lived box is judged on what was on the screen together.
expect_box() {
  local what=$1 pattern=$2 observed="no window" pixels="nothing"
  wait_until 30 box_shown "$pattern" || fail "$session: $what did not appear"
  wait_until 5 box_in_place "$pattern" ||
    fail "$session: $what was not seen in place and painted at $box_x,$box_y (${box_width}x$box_height): last seen at $observed, showing $pixels"
  echo "ok ($session): $what stands centred, 60 px above the middle"
}

box_gone() { ! has_visible_window "$1"; }

# Waits for the reader window; a welcome box on the way fails the test.
reader_up_without_welcome() {
  box_shown "$READER_CAPTION" && return 0
  has_visible_window "$welcome_caption" && fail "$session: $what: a welcome box appeared"
  return 1
}
expect_reader_without_welcome() {
  what=$1
  wait_until 30 reader_up_without_welcome || fail "$session: $what: the reader window did not appear"
  window=$(visible_window "$READER_CAPTION")
}

config=$work/config
mkdir -p "$config"
start_xvfb "${screen_width}x${screen_height}x24"
[[ -n "$manager" ]] && start_window_manager "$manager"

# First start: the information window, then the welcome box over the hidden
# reader; Enter answers it and the reader shows page 0.
launch "$reader"
expect_box "the information window" '^Information$'
expect_box "the welcome box" "$welcome_caption"
has_visible_window "$READER_CAPTION" && fail "$session: the reader shows before the welcome is answered"
xdotool windowfocus "$box" key Return
wait_until 10 box_gone "$welcome_caption" || fail "$session: Enter did not dismiss the welcome box"
wait_until 30 box_shown "$READER_CAPTION" || fail "$session: no reader window after the welcome"
window=$(visible_window "$READER_CAPTION")
expect_page 0 "$session: after the welcome"
xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "$session: the reader window carries no 32 x 32 icon"
echo "ok ($session): the reader window carries the program icon"
press Down
expect_page 1 "$session: Down"
press F4
expect_end F4 0

# Second start: no welcome, the page it closed on.
launch "$reader"
expect_reader_without_welcome "a second start"
expect_page 1 "$session: a second start"

# Killed two seconds after a page turn: that page next time.
press Down
expect_page 3 "$session: Down before the kill"
sleep 2  # the reading time the kill interrupts
kill -KILL "$READER_PID"
wait "$READER_PID" 2>/dev/null || true
launch "$reader"
expect_reader_without_welcome "a start after SIGKILL"
expect_page 3 "$session: a start after SIGKILL"
press F4
expect_end F4 0

# No book: one box that says so, status 1, nothing stored.
empty=$work/empty
mkdir -p "$empty"
(cd "$empty" && XDG_CONFIG_HOME=$empty/config exec "$bare" 2>"$work/bare.err") &
READER_PID=$!
expect_box "the box of a reader without a book" '^Leafkit - Error$'
xdotool windowfocus "$box" key Return
expect_end "Enter on the box of a reader without a book" 1
[[ ! -e "$empty/config" ]] || fail "$session: the reader without a book stored settings"
grep -q "the book cannot be read" "$work/bare.err" || fail "$session: no line on stderr: $(cat "$work/bare.err")"
echo "ok ($session): a reader without a book shows one box and ends with status 1"
