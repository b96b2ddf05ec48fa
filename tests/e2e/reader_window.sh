#!/usr/bin/env bash
# End to end: the real reader window under Xvfb, driven with xdotool, shows
# exactly the pixels that `leafkit-tool render` makes of the same page.
# Usage: reader_window.sh LEAFKIT-TOOL READER BOOK
# READER has BOOK attached. Exits 77 (skipped) when the X tools are missing.
set -euo pipefail
tool=$1 reader=$2 book=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/xsession.sh"

skip_unless_installed Xvfb xdotool import compare convert

begin_session

start_xvfb 1280x1024x24
start_reader "$reader" "$work" || fail "no reader window"
window=$READER_WINDOW

source "$here/pages.sh"

expect_page 0 "start"
press Down
expect_page 1 "Down"
press Return
expect_page 3 "Enter"
press Up
expect_page 1 "Up"

# A click on the first anchor reference of the spread follows it: in the
# guide, the contents refer first to the welcome chapter, which begins on page 3.
rect=$("$tool" links "$book" --page 1 | tr -d ' \n' | sed 's/},{/}\n{/g' | grep -m1 '"style":4,' || true)
[[ -n "$rect" ]] || fail "page 1 registers no anchor reference"
coord() { sed -n "s/.*\"$1\":\(-\?[0-9]*\).*/\1/p" <<<"$rect"; }
read -r wx wy _ _ < <(window_geometry "$window")
cx=$((wx + ($(coord x1) + $(coord x2)) / 2))
cy=$((wy + ($(coord y1) + $(coord y2)) / 2))
xdotool mousemove "$cx" "$cy" click 1
expect_page 3 "a click on the anchor reference"
press BackSpace
expect_page 1 "Backspace after the link"

expect_f4_ends "the reader"
