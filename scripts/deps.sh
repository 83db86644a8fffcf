#!/usr/bin/env bash
# Installs the Debian packages a target needs; quick when they are already there.
# Usage: deps.sh run|test|bench|package|icons
set -euo pipefail

build=(cmake ninja-build g++ pkg-config qt6-base-dev libmpv-dev libxcb1-dev fonts-liberation2)
test=(libgtest-dev libgmock-dev ffmpeg xvfb xdotool x11-utils imagemagick fonts-dejavu-core
      clang libclang-rt-14-dev desktop-file-utils appstream librsvg2-bin shared-mime-info
      libglib2.0-bin groff-base man-db clang-format dbus playerctl)
bench=(libbenchmark-dev libx11-dev mpv hyperfine time)
package=(dpkg-dev lintian binutils)
icons=(librsvg2-bin)

case "${1:-run}" in
run) want=("${build[@]}") ;;
test) want=("${build[@]}" "${test[@]}") ;;
bench) want=("${build[@]}" "${test[@]}" "${bench[@]}") ;;
package) want=("${build[@]}" "${package[@]}") ;;
icons) want=("${icons[@]}") ;;
*) echo "usage: $0 run|test|bench|package|icons" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

sudo=()
((EUID == 0)) || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
