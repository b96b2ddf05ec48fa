# What scripts/build-sdl.sh needs to build the SDL2 every build links:
# Debian's SDL2 sources are unpacked with dpkg-source, and SDL is built
# against the headers of the display libraries it opens at run time.
sdl_packages=(
  dpkg-dev libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxfixes-dev libxi-dev libxss-dev
  libwayland-dev libxkbcommon-dev libdecor-0-dev libegl-dev wayland-protocols
)

# The Debian packages the build and the tests need.
build_packages=(
  g++ cmake make ninja-build pkg-config lld-16 "${sdl_packages[@]}"
  libbz2-dev libfreetype-dev libfontconfig-dev libx11-dev libpng-dev
  libcmark-dev libhyphen-dev hyphen-en-us libdeflate-dev
  libcups2-dev libcupsimage2-dev cups-daemon cups-client
  libgtest-dev googletest libbenchmark-dev
  fonts-liberation2 fontconfig
  xvfb xauth xdotool x11-utils openbox imagemagick xdg-utils
)

# What the fuzz targets add: clang with libFuzzer and the sanitizers' runtimes.
fuzz_packages=(clang-14 libclang-rt-14-dev libfuzzer-14-dev llvm-14)

# as_root COMMAND...: runs a command as root, through sudo when not root.
as_root() {
  if ((EUID == 0)); then "$@"; else sudo "$@"; fi
}

# dpkg_was_interrupted: whether a package run was cut off and left changes
# half made, which apt then refuses to go on from.
dpkg_was_interrupted() {
  compgen -G '/var/lib/dpkg/updates/*' >/dev/null
}

# apt_update: refreshes apt's package lists. The scripts started after it
# (LEAFKIT_APT_FRESH is exported) take them as fresh and do not refresh again.
apt_update() {
  as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
  export LEAFKIT_APT_FRESH=1
}

# has_i386: whether dpkg takes packages of the i386 architecture, in which
# Wine's 32-bit programs run.
has_i386() {
  dpkg --print-foreign-architectures | grep -qx i386
}

# add_i386: makes dpkg take i386 packages; true when it had to, and the
# package lists want refreshing then.
add_i386() {
  has_i386 && return 1
  echo "setup: adding the i386 architecture"
  # Called as a condition, where errors do not end the script: said here.
  as_root dpkg --add-architecture i386 || { echo "setup: dpkg cannot add the i386 architecture" >&2; exit 1; }
}

# install_missing PACKAGE...: installs with apt-get the Debian packages that
# are not installed yet.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # A machine whose last package run was cut off refuses every install
    # until dpkg finishes it; another apt run holding the lock is waited for.
    local apt_opts=(-o DPkg::Lock::Timeout=600 -y -qq --no-install-recommends)
    if dpkg_was_interrupted; then as_root dpkg --configure -a || true; fi
    [[ -n "${LEAFKIT_APT_FRESH:-}" ]] || apt_update
    if ! as_root apt-get install "${apt_opts[@]}" "${missing[@]}" >/dev/null; then
      as_root apt-get install -f "${apt_opts[@]}" >/dev/null
      as_root apt-get install "${apt_opts[@]}" "${missing[@]}" >/dev/null
    fi
  fi
}

# The Windows build and its tests: the 32-bit mingw-w64 compiler and Wine for
# 32-bit programs (the i386 architecture); scripts/setup-windows.sh. Wine's
# printing loads the 32-bit CUPS library when it starts: without it Wine sees
# no printer at all.
windows_packages=(
  g++-mingw-w64-i686-win32 binutils-mingw-w64-i686
  wine wine32:i386 libcups2:i386
)

# install_all_packages: what every part of scripts/test.sh needs, in one apt
# run after one refresh of the lists: each refresh and each package run costs
# seconds to minutes on a new machine. Adds the i386 architecture and the
# source entries first (needs debsrc.sh).
install_all_packages() {
  local sources_added=
  if add_i386; then sources_added=1; fi
  if ! has_source_entries; then
    write_source_entries
    sources_added=1
  fi
  [[ -z "$sources_added" ]] || apt_update
  install_missing "${build_packages[@]}" "${windows_packages[@]}" "${fuzz_packages[@]}"
}
