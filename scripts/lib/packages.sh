# The Debian packages the build and the tests need.
build_packages=(
  g++ cmake make pkg-config
  libbz2-dev libfreetype-dev libfontconfig-dev libsdl2-dev libx11-dev libpng-dev
  libcmark-dev libhyphen-dev hyphen-en-us
  libgtest-dev googletest libbenchmark-dev
  fonts-liberation2 fontconfig
  xvfb xauth xdotool x11-utils openbox imagemagick xdg-utils
)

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
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}
