#!/usr/bin/env bash
# End to end under Wine: the 32-bit Windows reader in a fresh prefix on a
# private X server. It opens centred at the page's size and shows what
# `leafkit-tool render` makes of the same page, within the difference of
# Wine's glyph rasterising; Down turns a page; the page read is in Wine's
# registry after F4, and the next start (the same book bound to the reader by
# leafkit-tool bind) opens on it without the welcome box; Print without a
# printer says so; Alt+F4 ends it. A web link of the book reaches the browser,
# and with a private CUPS scheduler running, Print opens Wine's dialog on its
# one printer, where pages 13 to 14 print as two jobs of PostScript named
# "Leafkit page", and "Printing completed" follows.
# Usage: reader_wine.sh LEAFKIT-TOOL READER.EXE BARE-READER.EXE BOOK [openbox]
# READER.EXE carries BOOK as its resource; with "openbox" the run happens
# under that window manager. Exits 77 (skipped) without Wine.
set -euo pipefail
tool=$(realpath "$1") reader=$(realpath "$2") bare=$(realpath "$3") book=$(realpath "$4") manager=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/xsession.sh"
source "$here/../../scripts/lib/wine.sh"

wine_runs_32bit || { echo "skipped: Wine for 32-bit programs (wine32:i386) is not installed"; exit 77; }
for program in Xvfb xdotool import compare convert identify cupsd lpadmin lpstat $manager; do
  command -v "$program" >/dev/null || { echo "skipped: $program is not installed"; exit 77; }
done

begin_session
# The scheduler runs its backend from its folder, so not from a temporary
# folder that may be mounted noexec.
scheduler=$(mktemp -d -p "${LEAFKIT_BUILD_DIR:-$work}")
stop_scheduler() {
  bash "$here/../cups/private_cupsd.sh" stop "$scheduler" || true
  if ((KEEP_WORK)); then echo "the scheduler's folder kept in $scheduler" >&2; else rm -rf "$scheduler"; fi
}
trap 'end_wine; stop_scheduler; end_session' EXIT
screen_width=1280 screen_height=1024
start_xvfb "${screen_width}x${screen_height}x24"
if [[ -n "$manager" ]]; then
  start_window_manager "$manager"
  make_wine_prefix "$work/prefix" managed || fail "the Wine prefix could not be made"
else
  make_wine_prefix "$work/prefix" || fail "the Wine prefix could not be made"
fi

web_link_style=47       # the guide's link to https://commonmark.org/help/, on pages 12 and 13
print_x=12 print_y=65  # the middle of the Print button: 23 x 23 below the About button's 53 rows
# Links go to a browser that records them (xdg-open hands them to $BROWSER).
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s/opened"\n' "$work" >"$work/browser.sh"
chmod +x "$work/browser.sh"
export BROWSER=$work/browser.sh
book_key='HKCU\Software\Leafkit\Books\Leafkit guide\First edition'
setup_key='HKCU\Software\Leafkit\Setup'

# Starts a reader and waits for its window, answering the welcome box when
# `welcome` is expected and failing when it shows otherwise.
start_windows_reader() {
  local exe=$1 welcome=$2
  WELCOME_SEEN=0
  (cd "$work" && exec wine "$exe" >"$work/reader.out" 2>&1) &
  READER_PID=$!
  wait_until 60 windows_reader_shown_or_ended || fail "no reader window within 60 s"
  kill -0 "$READER_PID" 2>/dev/null || fail "the reader ended without a window"
  ((WELCOME_SEEN == welcome)) || fail "the welcome box was $( ((WELCOME_SEEN)) || echo "not ")shown"
  window=$(visible_window "$READER_CAPTION")
}

windows_reader_shown_or_ended() {
  kill -0 "$READER_PID" 2>/dev/null || return 0
  local box
  box=$(visible_window '^Congratulations!$')
  if [[ -n "$box" ]]; then
    WELCOME_SEEN=1
    xdotool windowfocus "$box" key Return
  fi
  has_visible_window "$READER_CAPTION"
}

# The window's area of a fresh screenshot against the headless render of the
# page. Wine draws small text of these fonts in black and white where the
# Linux layer smooths it, and hints the outlines, so glyph edges differ while
# every glyph stands where it stands headless. Both pictures are blurred by
# 1.5 pixels, which melts edge differences but not words; then fewer than
# 0.1 % of the pixels may differ by more than 15 % of the range, and fewer
# than a hundredth of those by which a neighbouring page differs.
blurred() {
  [[ -f "$1.blur.png" ]] || convert "$1" -blur 0x1.5 "$1.blur.png"
  echo "$1.blur.png"
}

page_difference() {
  compare -metric AE -fuzz 15% "$(blurred "$1")" "$(blurred "$2")" null: 2>&1 || true
}

render() {
  [[ -f "$work/render-$1.png" ]] || "$tool" render "$book" --page "$1" --out "$work/render-$1.png" ||
    fail "render of page $1 failed"
}

window_shows() {
  local page=$1 other=$2 x y w h
  read -r x y w h < <(window_geometry "$window")
  [[ "$w x $h" == "$(identify -format '%w x %h' "$work/render-$page.png")" ]] || return 1
  local shot=$work/window-$page.png own neighbour
  import -window root "$work/screen.png"
  rm -f "$shot.blur.png"
  convert "$work/screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$shot"
  own=$(page_difference "$shot" "$work/render-$page.png")
  neighbour=$(page_difference "$shot" "$work/render-$other.png")
  LAST_DIFFERENCE="$own of $((w * h)) pixels (page $other: $neighbour)"
  ((own * 1000 < w * h && own * 100 < neighbour))
}

expect_page() {
  local page=$1 other=$2 what=$3
  render "$page"
  render "$other"
  wait_until 10 window_shows "$page" "$other" || fail "$what: the window does not show page $page ($LAST_DIFFERENCE)"
  echo "ok: $what shows page $page ($LAST_DIFFERENCE differ)"
}

press() {
  xdotool windowfocus "$window" key "$1"
}

expect_end() {
  local what=$1
  wait_until 20 bash -c "! kill -0 $READER_PID 2>/dev/null" || fail "$what did not end the reader"
  wait "$READER_PID" || fail "the reader exited with status $? after $what"
  READER_PID=
  echo "ok: $what ends the reader"
}

expect_registry() {
  local key=$1 name=$2 expected=$3 value
  value=$(wine_registry_value "$key" "$name")
  [[ "$value" == "$expected" ]] || fail "registry $key\\$name is '$value', not '$expected'"
  echo "ok: $name is $expected in the registry"
}

# ---- First start: the guide as the reader's resource, on its cover.
start_windows_reader "$reader" 1
read -r x y w h < <(window_geometry "$window")
width=$("$tool" info "$book" | sed -n 's/^  "width": \([0-9]*\),/\1/p')
height=$("$tool" info "$book" | sed -n 's/^  "height": \([0-9]*\),/\1/p')
expected="$((screen_width / 2 - width / 2)) $((screen_height / 2 - height / 2))"
[[ "$x $y" == "$expected" ]] || fail "the window stands at $x $y, not centred at $expected"
echo "ok: the window stands centred at $x $y"
expect_page 0 1 "start"
press Down
expect_page 1 0 "Down"
press F4
expect_end "F4"
expect_registry "$setup_key" FirstLaunch True
expect_registry "$book_key" LastViewedPage 1

# ---- Second start: the same book bound to the bare reader by leafkit-tool.
"$tool" bind "$bare" "$book" -o "$work/bound.exe" || fail "bind failed"
start_windows_reader "$work/bound.exe" 0
expect_page 1 3 "the second start"
# The Print button (below About at the top left): the prefix has no printer,
# so the program's own box says so, and Enter closes it.
read -r x y _ _ < <(window_geometry "$window")
xdotool mousemove $((x + print_x)) $((y + print_y)) click 1
wait_until 10 has_visible_window '^Leafkit - Print$' || fail "the Print button showed no box"
xdotool windowfocus "$(visible_window '^Leafkit - Print$')" key Return
wait_until 10 bash -c "! xdotool search --onlyvisible --name '^Leafkit - Print\$' >/dev/null 2>&1" ||
  fail "Enter did not close the box"
echo "ok: Print without a printer says so in a box"
xdotool mousemove 0 0  # off the page, so that the buttons fade out again
press Down
expect_page 3 1 "Down"
press alt+F4
expect_end "Alt+F4"
expect_registry "$book_key" LastViewedPage 3

# The reader's message box without a caption ("Printing completed"), at the
# size of the reader's boxes.
box_width=390 box_height=158
untitled_box() {
  local candidate
  for candidate in $(xdotool search --onlyvisible --name '^$' 2>/dev/null); do
    read -r _ _ w h < <(window_geometry "$candidate")
    [[ "$w $h" == "$box_width $box_height" ]] && { echo "$candidate"; return 0; }
  done
  return 1
}

no_untitled_box() { ! untitled_box >/dev/null; }

# Wine's PostScript driver makes the job: one page holding one image, the
# page enlarged three times for the 300 dpi that Wine's printers report.
printer_scale=3
postscript_page() {
  local data=$1
  [[ "$(head -c 14 "$data")" == "%!PS-Adobe-3.0" ]] && grep -aqx '%%Pages: 1' "$data" &&
    (($(grep -acx 'image' "$data") == 1)) &&
    grep -aqx " /Width $((width * printer_scale))" "$data" && grep -aqx " /Height $((height * printer_scale))" "$data"
}

# ---- Third start, on the page remembered as 13, with a printer: Wine finds
# the private scheduler's queue when the program starts. In its dialog Alt+G
# picks pages, Tab selects the from and to fields' text; Enter prints. Then
# the page's web link goes through the shell (Wine's browser launcher, then
# xdg-open) to the browser, here a script that records what it was given.
wine reg add "$book_key" /v LastViewedPage /t REG_SZ /d 13 /f >/dev/null 2>&1 || fail "the registry refused a value"
CUPS_SERVER=$(bash "$here/../cups/private_cupsd.sh" start "$scheduler" $$) || fail "no CUPS scheduler"
export CUPS_SERVER
start_windows_reader "$reader" 0
expect_page 13 11 "the start on page 13"
read -r x y _ _ < <(window_geometry "$window")
xdotool mousemove $((x + print_x)) $((y + print_y)) click 1
wait_until 20 has_visible_window '^Print$' || fail "the Print button showed no print dialog"
xdotool windowfocus "$(visible_window '^Print$')" key alt+g Tab 1 3 Tab 1 4 Return
jobs_arrived() { [[ -f "$scheduler/out/job-1.title" && -f "$scheduler/out/job-2.title" ]]; }
wait_until 60 jobs_arrived || fail "two jobs did not arrive: $(cat "$scheduler/log/error_log" "$work/reader.out")"
for job in 1 2; do
  [[ "$(cat "$scheduler/out/job-$job.title")" == "Leafkit page" ]] || fail "job $job is not named Leafkit page"
  postscript_page "$scheduler/out/job-$job.data" || fail "job $job is not one page of PostScript with the page image"
done
echo "ok: pages 13 and 14 arrived as two jobs of PostScript named Leafkit page"
# On two loaded cores the box once took longer than 20 s to come: it gets as
# long as the jobs.
wait_until 60 untitled_box >/dev/null || fail "no box after printing"
xdotool windowfocus "$(untitled_box)" key Return
wait_until 10 no_untitled_box || fail "Enter did not close the box after printing"
[[ ! -e "$scheduler/out/job-3.data" ]] || fail "more than two jobs"
echo "ok: Printing completed stands after the jobs, and Enter closes it"
expect_page 13 11 "after printing"
link=$("$tool" links "$book" --page 13 | tr -d ' \n' | sed 's/},{/}\n{/g' | grep -m1 "\"style\":$web_link_style," || true)
[[ -n "$link" ]] || fail "page 13 has no link of style $web_link_style"
coord() { sed -n "s/.*\"$1\":\(-\?[0-9]*\).*/\1/p" <<<"$link"; }
read -r x y _ _ < <(window_geometry "$window")
xdotool mousemove $((x + ($(coord x1) + $(coord x2)) / 2)) $((y + ($(coord y1) + $(coord y2)) / 2)) click 1
wait_until 20 test -s "$work/opened" || fail "the link reached no browser"
[[ "$(cat "$work/opened")" == "https://commonmark.org/help/" ]] || fail "the browser was given '$(cat "$work/opened")'"
echo "ok: the web link went to the browser"
press F4
expect_end "F4 after printing and the link"
