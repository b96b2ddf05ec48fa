#!/usr/bin/env bash
# End to end: the portable reader on a machine with nothing installed. The
# reader runs in a root of its own that holds only glibc and the X11 client
# libraries (what SDL opens at run time included): no SDL, FreeType,
# fontconfig, C++ runtime or fonts. The library path is empty and fontconfig,
# were anything to ask it, has an empty configuration. Its window must show
# exactly what `leafkit-tool render` makes of the same pages.
# A portable reader without a book shows its error box and ends: the failure
# is a C++ exception, so this also proves the unwinder in the static runtime.
# Usage: portable.sh LEAFKIT-TOOL PORTABLE-READER BOOK [PORTABLE-BARE-READER]
# PORTABLE-READER has BOOK attached, PORTABLE-BARE-READER has none. Exits 77 (skipped) when the X tools are
# missing or a private root cannot be made (not root).
set -euo pipefail
tool=$1 reader=$2 book=$3 bare=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/xsession.sh"

for program in Xvfb xdotool import compare convert unshare chroot ldd; do
  command -v "$program" >/dev/null || { echo "skipped: $program is not installed"; exit 77; }
done
unshare --mount --net true 2>/dev/null || { echo "skipped: cannot make a private root (needs root)"; exit 77; }

# The X server and its clients in namespaces of their own: a display number
# and its sockets (the socket file and the abstract one, which libxcb tries
# first) that no other X server on the machine can share or take over.
if [[ -z "${LEAFKIT_PORTABLE_NAMESPACE:-}" ]]; then
  LEAFKIT_PORTABLE_NAMESPACE=1 exec unshare --mount --net bash "$0" "$@"
fi
mkdir -p /tmp/.X11-unix
mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix

bash "$here/../../scripts/lib/check_portable.sh" "$reader" || fail "the reader needs more than the allowed libraries"
echo "ok: the reader needs only glibc and the X11 client libraries"

begin_session

# The root: the reader, the libraries the loader maps for it and those SDL
# opens (with their own dependencies), Xlib's locale tables, /proc for the
# attached book, a home.
root=$work/root
display_libraries=(libX11.so.6 libXext.so.6 libXcursor.so.1 libXi.so.6 libXfixes.so.3 libXrandr.so.2 libXss.so.1)
mkdir -p "$root/proc" "$root/home" "$root/etc/fonts" "$root/tmp/.X11-unix"
cp "$reader" "$root/leafkit"
[[ -z "$bare" ]] || cp "$bare" "$root/leafkit-bare"
printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' >"$root/etc/fonts/empty.conf"
copy_with_dependencies() {
  local file
  for file in "$@"; do
    mkdir -p "$root$(dirname "$file")"
    cp -L "$file" "$root$file"
  done
}
library_files() {
  ldd "$@" | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }' | sort -u
}
mapfile -t loaded < <(library_files "$reader")
opened=()
for name in "${display_libraries[@]}"; do
  path=$(ldconfig -p | awk -v n="$name" '$1 == n && /x86-64/ && !found { print $NF; found = 1 }')
  [[ -n "$path" ]] || fail "$name is not installed"
  mapfile -t -O "${#opened[@]}" opened < <(echo "$path"; library_files "$path")
done
copy_with_dependencies "${loaded[@]}" "${opened[@]}"
# Xlib's locale tables, part of the X11 client libraries (Debian: libx11-data).
mkdir -p "$root/usr/share/X11"
cp -r /usr/share/X11/locale "$root/usr/share/X11/"
[[ ! -e "$root/usr/share/fonts" ]] || fail "the private root holds fonts"

# Runs a program of the root (the reader unless named), reaching the X
# server through its socket folder; the PID stays the program's (every step execs).
cat >"$work/launch" <<LAUNCH
#!/usr/bin/env bash
exec unshare --mount bash -c 'mount --bind /proc "$root/proc" && mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" &&
  exec /usr/bin/env -i DISPLAY="\$DISPLAY" HOME=/home XDG_CONFIG_HOME=/home/config LD_LIBRARY_PATH= \
    FONTCONFIG_FILE=/etc/fonts/empty.conf "\$(command -v chroot)" "$root" "\$1"' launch "\${1:-/leafkit}"
LAUNCH
chmod +x "$work/launch"

start_xvfb 1280x1024x24
start_reader "$work/launch" "$work" || fail "no reader window from the private root"
window=$READER_WINDOW
source "$here/pages.sh"

expect_page 0 "the portable reader at start"
press Down
expect_page 1 "the portable reader after Down"

expect_f4_ends "the portable reader"

if [[ -n "$bare" ]]; then
  "$work/launch" /leafkit-bare 2>"$work/bare.err" &
  READER_PID=$!
  wait_until 30 has_visible_window '^Leafkit - Error$' || fail "the portable reader without a book shows no box"
  xdotool windowfocus "$(visible_window '^Leafkit - Error$')" key Return
  wait_until 10 bash -c "! kill -0 $READER_PID 2>/dev/null" || fail "the box of the reader without a book did not end it"
  status=0
  wait "$READER_PID" || status=$?
  READER_PID=
  ((status == 1)) || fail "the reader without a book ended with status $status, not 1"
  grep -q "the book cannot be read" "$work/bare.err" || fail "no line on stderr: $(cat "$work/bare.err")"
  echo "ok: the portable reader without a book shows its box and ends with status 1"
fi
