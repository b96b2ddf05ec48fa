# Comparing what a reader window shows with `leafkit-tool render` of a page
# (sourced, bash). Needs: tool, book, work and window set by the caller, and
# fail() to report a failure.

# The window's area of a fresh screenshot equals the page as rendered headless.
shows_page() {
  local page=$1 x y w h
  read -r x y w h < <(window_geometry "$window")
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$work/window-$page.png"
  compare -metric AE "$work/window-$page.png" "$work/render-$page.png" "$work/diff-$page.png" 2>/dev/null
}

expect_page() {
  local page=$1 what=$2
  [[ -f "$work/render-$page.png" ]] ||
    "$tool" render "$book" --page "$page" --out "$work/render-$page.png" || fail "render of page $page failed"
  wait_until 10 shows_page "$page" || fail "$what: the window does not show page $page exactly"
  echo "ok: $what shows page $page"
}

# Keys go to the window that has the input focus; without a window manager
# nothing gives it, so every key press focuses the window first.
press() {
  xdotool windowfocus "$window" key "$1"
}

# F4 ends the reader (READER_PID), with status 0.
expect_f4_ends() {
  local what=$1
  press F4
  wait_until 10 bash -c "! kill -0 $READER_PID 2>/dev/null" || fail "F4 did not end $what"
  wait "$READER_PID" || fail "$what exited with status $?"
  READER_PID=
  echo "ok: F4 ends $what"
}
