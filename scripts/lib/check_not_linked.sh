#!/bin/sh
# Fails when the program holds any of the named symbols: a build check that a
# layer does not reach into a library it must not link.
# Usage: check_not_linked.sh PROGRAM SYMBOL...
program=$1
shift
for symbol in "$@"; do
  if nm -C "$program" | grep -q "$symbol"; then
    echo "$program links $symbol, which it must not" >&2
    exit 1
  fi
done
