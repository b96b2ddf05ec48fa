#!/usr/bin/env bash
# End to end: printing from the real window under Xvfb, bare and under a
# window manager (openbox), to a private CUPS scheduler whose one printer
# writes each job to a file: the Print control opens the program's dialog
# where a message box stands, Down and 1 and Enter print pages 0 and 1 as two
# jobs of PWG raster named "Leafkit page", "Printing completed" stands there
# next, and Enter on it leaves the reader on the page it was on, having
# written nothing to stderr.
# Usage: reader_printing.sh LEAFKIT-TOOL READER BOOK [openbox]
# READER has BOOK attached, a book that allows printing. Exits 77 (skipped)
# when the X tools, the CUPS scheduler (or openbox) are missing.
set -euo pipefail
tool=$1 reader=$2 book=$3 manager=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/xsession.sh"
source "$here/pages.sh"

skip_unless_installed Xvfb xdotool import compare convert cupsd lpadmin lpstat ${manager:+"$manager"}
session=${manager:-bare}

screen_width=1280 screen_height=1024
box_geometry="$((screen_width / 2 - 195)) $((screen_height / 2 - 60)) 390 158"
box_frame=186,186,186  # the box picture's rule, where the buttons take their colour
print_control_x=5 print_control_y=60  # below About, at the window's top-left

begin_session
# The scheduler runs its backend from its folder, so not from a temporary
# folder that may be mounted noexec.
scheduler=$(mktemp -d -p "${LEAFKIT_BUILD_DIR:-$work}")
stop_scheduler() {
  bash "$here/../cups/private_cupsd.sh" stop "$scheduler" || true
  rm -rf "$scheduler"
}
trap 'stop_scheduler; end_session' EXIT

# The reader's visible window of the box's size where a message box stands,
# named as the pattern says ("Printing completed" has no name). A window
# manager's frame around a box has its geometry too, but is not the reader's.
box_at_its_place() {
  local pattern=$1 candidate
  for candidate in $(xdotool search --onlyvisible --pid "$READER_PID" 2>/dev/null); do
    [[ "$(window_geometry "$candidate")" == "$box_geometry " ]] || continue
    [[ "$(xdotool getwindowname "$candidate" 2>/dev/null)" =~ $pattern ]] && { echo "$candidate"; return 0; }
  done
  return 1
}

# The box stands where message boxes stand and the screen shows it there.
expect_box() {
  local what=$1 pattern=$2
  wait_until 30 box_at_its_place "$pattern" >/dev/null || fail "$session: $what did not appear at $box_geometry"
  box=$(box_at_its_place "$pattern")
  wait_until 5 window_painted "$box" || fail "$session: $what was not painted"
  local x y
  read -r x y _ < <(window_geometry "$box")
  [[ "$(screen_pixel $((x + 12)) $((y + 12)))" == "$box_frame" ]] || fail "$session: the screen does not show $what"
  echo "ok ($session): $what stands where a message box stands"
}

jobs_arrived() { [[ -f "$scheduler/out/job-1.title" && -f "$scheduler/out/job-2.title" ]]; }

start_xvfb "${screen_width}x${screen_height}x24"
[[ -n "$manager" ]] && start_window_manager "$manager"
CUPS_SERVER=$(bash "$here/../cups/private_cupsd.sh" start "$scheduler" $$) || fail "$session: no CUPS scheduler"
export CUPS_SERVER

start_reader "$reader" "$work" || fail "$session: the reader did not start"
window=$READER_WINDOW
expect_page 0 "$session: the cover"

xdotool mousemove --window "$window" "$print_control_x" "$print_control_y" click 1
expect_box "the print dialog" '^Print$'
xdotool windowfocus "$box" key Down 1 Return
wait_until 60 jobs_arrived || fail "$session: two jobs did not arrive: $(cat "$scheduler/log/error_log" "$work/reader.err")"
for job in 1 2; do
  [[ "$(cat "$scheduler/out/job-$job.title")" == "Leafkit page" ]] || fail "$session: job $job is not named Leafkit page"
  [[ "$(head -c 4 "$scheduler/out/job-$job.data")" == "RaS2" ]] || fail "$session: job $job is not PWG raster"
done
[[ ! -e "$scheduler/out/job-3.data" ]] || fail "$session: more than two jobs"
echo "ok ($session): pages 0 and 1 arrived as two jobs of PWG raster named Leafkit page"

expect_box '"Printing completed"' '^$'
xdotool windowfocus "$box" key Return
expect_page 0 "$session: after printing"
[[ ! -s "$work/reader.err" ]] || fail "$session: the reader wrote to stderr: $(cat "$work/reader.err")"
press F4
wait_until 10 bash -c "! kill -0 $READER_PID 2>/dev/null" || fail "$session: F4 did not end the reader"
