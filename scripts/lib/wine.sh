# Running the 32-bit Windows programs under Wine (sourced, bash): a fresh
# 32-bit prefix per run, quiet and without the .NET and HTML installers.

# Whether Wine can run a 32-bit program here: wine alone (or wine64) would
# fail quietly with status 0.
wine_runs_32bit() {
  command -v wine >/dev/null && command -v wineserver >/dev/null &&
    dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'
}

# Makes a 32-bit prefix in the folder and exports what Wine needs to use it;
# "managed" as the second argument when a window manager runs. On a bare X
# server Wine's window management costs seconds per window: "Managed N" leaves
# windows to the program, as they are without a window manager. The font names the books use are given the Liberation fonts that
# fontconfig maps them to on Linux (Wine picks by family, not name, otherwise).
make_wine_prefix() {
  export WINEARCH=win32 WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=d;mshtml=d"
  wineboot -i >/dev/null 2>&1 || return 1
  if [[ "${2:-}" != managed ]]; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || return 1
  fi
  local face
  for face in 'Arial=Liberation Sans' 'Times New Roman=Liberation Serif' 'Courier New=Liberation Mono'; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${face%%=*}" /t REG_SZ /d "${face#*=}" /f \
      >/dev/null 2>&1 || return 1
  done
}

# Ends every program of the prefix and waits until its server is gone.
end_wine() {
  [[ -n "${WINEPREFIX:-}" && -d "$WINEPREFIX" ]] || return 0
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}

# A value of the current user's registry in the prefix, or nothing.
wine_registry_value() {
  local key=$1 name=$2
  wine reg query "$key" /v "$name" 2>/dev/null | tr -d '\r' |
    awk -v name="$name" '$1 == name && $2 ~ /^REG_/ { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
