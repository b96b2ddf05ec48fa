# Helpers for running the reader on a private X server (sourced, bash).
# Every wait polls a condition with a deadline; nothing sleeps blindly.

# Polls the command until it succeeds or `seconds` pass; returns its status.
wait_until() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

# Ends a test script as skipped (status 77) when a program it needs is not
# installed.
skip_unless_installed() {
  local program
  for program in "$@"; do
    command -v "$program" >/dev/null || { echo "skipped: $program is not installed"; exit 77; }
  done
}

# For a test script: a work folder in $work, removed at exit unless `fail`
# kept it; at exit the reader, the processes in EXTRA_PIDS and the X server stop.
begin_session() {
  work=$(mktemp -d)
  KEEP_WORK=0
  EXTRA_PIDS=()
  trap end_session EXIT
}

end_session() {
  local pid
  for pid in "${READER_PID:-}" "${EXTRA_PIDS[@]}"; do
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
  done
  stop_xvfb
  if ((KEEP_WORK)); then echo "screenshots kept in $work" >&2; else rm -rf "$work"; fi
}

# Says what failed, keeps the work folder and ends the script.
fail() {
  echo "FAIL: $*" >&2
  KEEP_WORK=1
  exit 1
}

# Starts Xvfb on a free display chosen by the server itself and exports
# DISPLAY once the server accepts clients. Sets XVFB_PID. The server does not
# reset when its last client leaves: while it resets it refuses connections,
# and the next program to start (a reader, a window manager) would fail.
start_xvfb() {
  local size=${1:-1280x1024x24}
  local fd_file
  fd_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset 3>"$fd_file" 2>/dev/null &
  XVFB_PID=$!
  if ! wait_until 10 test -s "$fd_file"; then
    rm -f "$fd_file"
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$(head -n1 "$fd_file")"
  rm -f "$fd_file"
}

# Starts the window manager on the X server and waits until it manages the
# screen; it stops with the session.
start_window_manager() {
  local manager=$1
  "$manager" >"$work/manager.log" 2>&1 &
  EXTRA_PIDS+=($!)
  wait_until 10 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window" ||
    fail "$manager did not start"
}

stop_xvfb() {
  [[ -n "${XVFB_PID:-}" ]] || return 0
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=
}

# Starts the reader with a private settings folder in WORK (its errors go to
# WORK/reader.err) and waits until its window is visible, answering the
# first-start welcome box. Sets READER_PID at once and READER_WINDOW once the
# window is there; fails, saying why, if the reader ends or shows no window.
READER_CAPTION=' - leafKit$'
start_reader() {
  local reader=$1 work=$2
  XDG_CONFIG_HOME=$work/config "$reader" 2>"$work/reader.err" &
  READER_PID=$!
  wait_until 30 reader_shown_or_ended
  if ! kill -0 "$READER_PID" 2>/dev/null; then
    echo "the reader ended: $(cat "$work/reader.err")" >&2
    return 1
  fi
  READER_WINDOW=$(visible_window "$READER_CAPTION")
  [[ -n "$READER_WINDOW" ]] || { echo "the reader window did not appear" >&2; return 1; }
}

reader_shown_or_ended() {
  kill -0 "$READER_PID" 2>/dev/null || return 0
  local welcome
  welcome=$(visible_window '^Congratulations!$')
  if [[ -n "$welcome" ]]; then xdotool windowfocus "$welcome" key Return; fi
  has_visible_window "$READER_CAPTION"
}

# The id of the visible window whose name matches the pattern, if one exists.
visible_window() {
  xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1
}

has_visible_window() {
  [[ -n "$(visible_window "$1")" ]]
}

# Geometry of a window as "x y width height".
window_geometry() {
  xdotool getwindowgeometry --shell "$1" | awk -F= '/^(X|Y|WIDTH|HEIGHT)=/ { printf "%s ", $2 } END { print "" }'
}

# The colour of one screen pixel as "r,g,b" from a fresh screenshot.
screen_pixel() {
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p' | tail -n1
}

# True once the window's centre shows something other than the server's black.
window_painted() {
  local x y w h
  read -r x y w h < <(window_geometry "$1")
  local pixel
  pixel=$(screen_pixel $((x + w / 2)) $((y + h / 2)))
  [[ -n "$pixel" && "$pixel" != "0,0,0" ]]
}
