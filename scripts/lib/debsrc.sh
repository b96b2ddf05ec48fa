# Debian source packages for the scripts that build a library from Debian's
# own patched sources (sourced, bash; needs packages.sh for as_root).

# True when apt has a source entry.
has_source_entries() {
  grep -qsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    /etc/apt/sources.list.d/*.sources
}

# Adds a source entry for the machine's own Debian mirror, made from its
# package entry, and refreshes the package lists.
add_source_entries() {
  write_source_entries
  apt_update
}

# Writes a source entry for the machine's own Debian mirror, made from its
# package entry.
write_source_entries() {
  local target=/etc/apt/sources.list.d/leafkit-deb-src.sources
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb/ && !/security/ { sub(/Types:[^\n]*/, "Types: deb-src"); print; exit }' \
      /etc/apt/sources.list.d/debian.sources | as_root tee "$target" >/dev/null
  else
    target=/etc/apt/sources.list.d/leafkit-deb-src.list
    sed -n 's/^deb \(\[[^]]*\] \)\?\([^ ]*\) \([a-z]*\) \(.*\)$/deb-src \1\2 \3 \4/p' /etc/apt/sources.list |
      grep -v security | head -n1 | as_root tee "$target" >/dev/null
  fi
  [[ -s "$target" ]] || { echo "debsrc: no Debian package entry to make a source entry from" >&2; return 1; }
  echo "debsrc: added $target"
}

# fetch_source PACKAGE FOLDER: unpacks Debian's source of PACKAGE, patched,
# into FOLDER (emptied first).
fetch_source() {
  local package=$1 folder=$2
  install_missing dpkg-dev
  has_source_entries || add_source_entries
  rm -rf "$folder"
  mkdir -p "$folder"
  (cd "$folder" && apt-get source -qq "$package" >source.log 2>&1) ||
    { cat "$folder/source.log" >&2; echo "debsrc: cannot fetch the $package sources" >&2; return 1; }
}
