#!/usr/bin/env bash
# Installs what building and testing Pelvanto needs on Debian, only what is missing,
# through sudo when not run as root. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libmpfr-dev
  libsdl2-dev libgl-dev libopengl-dev libgl1-mesa-dri libegl-dev libegl-mesa0 libpng-dev libimgui-dev
  xvfb xauth openbox xdotool imagemagick x11-utils
  desktop-file-utils appstream man-db file dpkg-dev
  lintian
  clang libclang-rt-dev
  emscripten chromium python3
)
# node and npm from Debian, unless the machine has them from elsewhere (one package of both).
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "setup: installing ${missing[*]}" >&2
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
