#!/usr/bin/env bash
# Installs the Debian packages a target needs; quick when they are already there.
# Works on Debian 12 and 13 alike: the names that differ between releases are asked of the
# archive, not written down per release.
# Usage: deps.sh run|test|bench|package|icons|chroot
set -euo pipefail

build=(cmake ninja-build g++ pkg-config qt6-base-dev libqt6opengl6-dev? qt6-wayland libmpv-dev
       libxcb1-dev @font)
test=(libgtest-dev libgmock-dev ffmpeg xvfb xdotool x11-utils imagemagick fonts-dejavu-core
      clang @clang-runtime desktop-file-utils appstream librsvg2-bin shared-mime-info
      libglib2.0-bin groff-base man-db clang-format dbus playerctl
      weston sway grim at-spi2-core gir1.2-atspi-2.0 python3-gi libbenchmark-dev libx11-dev
      libwayland-dev)
bench=(mpv hyperfine time)
package=(dpkg-dev lintian binutils)
icons=(librsvg2-bin)
chroot=(debootstrap)

case "${1:-run}" in
run) want=("${build[@]}") ;;
test) want=("${build[@]}" "${test[@]}") ;;
bench) want=("${build[@]}" "${test[@]}" "${bench[@]}") ;;
package) want=("${build[@]}" "${package[@]}") ;;
icons) want=("${icons[@]}") ;;
chroot) want=("${chroot[@]}") ;;
*) echo "usage: $0 run|test|bench|package|icons|chroot" >&2; exit 2 ;;
esac

sudo=()
((EUID == 0)) || sudo=(sudo)
updated=false
update() {
    $updated && return
    "${sudo[@]}" apt-get update -qq
    updated=true
}

# A field of the package: of the installed one, else of the one the archive would install; empty
# when there is neither (a fresh system has no package lists yet). dpkg answers at once; apt-cache
# may take seconds, so it is asked only for what is not installed.
field() {
    if [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) == "install ok installed" ]]; then
        dpkg-query -W -f="\${$2}" "$1"
    else
        apt-cache show --no-all-versions "$1" 2>/dev/null | sed -n "s/^$2: //p" | head -1
    fi
}

# Whether the package is only a transitional one, left for its old name.
transitional() {
    [[ $(field "$1" Section) == oldlibs || "$(field "$1" Description)$(field "$1" Description-en)" == *ransitional* ]]
}

# The names that stand for a package chosen by the release:
#   @font           the Liberation fonts (metric-compatible with the window's designed font):
#                   fonts-liberation2 where that is a package of its own, else fonts-liberation,
#                   which took over version 2 and left fonts-liberation2 a transitional package
#   @clang-runtime  the sanitizer and fuzzer runtime of the clang the release has
#   name?           the package where the release has one of that name, else nothing (Debian 13
#                   folds libqt6opengl6-dev into qt6-base-dev)
resolve() {
    case "$1" in
    @font)
        if transitional fonts-liberation2; then
            echo fonts-liberation
        else
            echo fonts-liberation2
        fi
        ;;
    *\?)
        [[ $(field "${1%\?}" Package) == "${1%\?}" ]] && echo "${1%\?}"
        ;;
    @clang-runtime)
        local version
        version=$(field clang Depends | grep -o 'clang-[0-9]\+' | head -1 || true)
        [[ -n $version ]] && echo "libclang-rt-${version#clang-}-dev"
        ;;
    *) echo "$1" ;;
    esac
}

names=()
for p in "${want[@]}"; do
    if [[ $p == @* || $p == *\? ]]; then
        name=$(resolve "$p") || true
        # A fresh system has no package lists to ask yet.
        [[ -n $name && $(field "$name" Package) == "$name" ]] || { update; name=$(resolve "$p") || true; }
        if [[ -z $name ]]; then
            [[ $p == *\? ]] && continue
            echo "$0: the archive offers no package for $p" >&2
            exit 1
        fi
        p=$name
    fi
    names+=("$p")
done

missing=()
for p in "${names[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

echo "Installing: ${missing[*]}"
update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
