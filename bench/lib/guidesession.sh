# The session the memory scripts run the reader through (sourced, bash): the
# reader on the bundled guide under Xvfb, every page forwards, the next-page
# corner faded in, every page back, F4.

# guide_session_begin SCRIPT BUILD-DIR PROGRAM...: checks that the programs
# and the build's reader are there, sets reader and pages, starts X.
guide_session_begin() {
  local script=$1 build=$2
  shift 2
  local program
  for program in Xvfb xdotool "$@"; do
    command -v "$program" >/dev/null || { echo "$script: $program is not installed" >&2; exit 1; }
  done
  reader=$build/leafkit
  [[ -x "$reader" ]] || { echo "$script: $reader is missing; build first" >&2; exit 1; }
  pages=$("$build/leafkit-tool" info "$build/guide.bin" | sed -n 's/^  "pages": \([0-9]*\),$/\1/p')
  begin_session
  start_xvfb 1280x1024x24
}

# guide_session_window SECONDS: the reader window, once shown; fails the
# script when it does not come.
guide_session_window() {
  wait_until "$1" reader_shown_or_ended
  local window
  window=$(visible_window "$READER_CAPTION")
  [[ -n "$window" ]] || fail "the reader window did not appear: $(cat "$work/reader.err")"
  echo "$window"
}

# guide_session_walk WINDOW AFTER: the turns and the hover, with the command
# AFTER run after each.
guide_session_walk() {
  local window=$1 after=$2 i x y w h
  for ((i = 0; i < pages; i++)); do xdotool windowfocus "$window" key Down; $after; done
  read -r x y w h < <(window_geometry "$window")
  xdotool mousemove $((x + w - 10)) $((y + h - 10)) sleep 1; $after
  xdotool mousemove $((x + w / 2)) $((y + h / 2)); $after
  for ((i = 0; i < pages; i++)); do xdotool windowfocus "$window" key Up; $after; done
}
