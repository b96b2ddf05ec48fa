#!/usr/bin/env bash
# Fails unless the program needs only what every Linux desktop has: glibc up
# to the given symbol version, and the X11 client libraries (libX11 and what
# it loads). Usage: check_portable.sh PROGRAM [NEWEST_GLIBC, default 2.34]
set -euo pipefail
program=$1
newest=${2:-2.34}

# Libraries the program names itself.
direct_allowed='^(libc\.so\.6|libm\.so\.6|libX11\.so\.6|ld-linux-x86-64\.so\.2)$'
# Everything the loader maps: glibc, and libX11 with its own dependencies
# (xcb, Xau, Xdmcp; Debian's Xdmcp brings libbsd and libmd).
loaded_allowed='^(linux-vdso\.so\.1|/lib64/ld-linux-x86-64\.so\.2|ld-linux-x86-64\.so\.2|libc\.so\.6|libm\.so\.6|libX11\.so\.6|libxcb\.so\.1|libXau\.so\.6|libXdmcp\.so\.6|libbsd\.so\.0|libmd\.so\.0)$'

status=0
while read -r needed; do
  [[ "$needed" =~ $direct_allowed ]] || { echo "$program needs $needed" >&2; status=1; }
done < <(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')

while read -r loaded; do
  [[ "$loaded" =~ $loaded_allowed ]] || { echo "$program loads $loaded" >&2; status=1; }
done < <(ldd "$program" | awk '{ print $1 }')

glibc=$(readelf -V "$program" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -n1)
if [[ "$(printf '%s\n%s\n' "$glibc" "$newest" | sort -V | tail -n1)" != "$newest" ]]; then
  echo "$program needs glibc $glibc, newer than $newest" >&2
  status=1
fi
exit $status
