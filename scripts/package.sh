#!/usr/bin/env bash
# Builds the Debian package build/tarnwick_<version>_amd64.deb from a Release build installed
# below /usr, and checks it with lintian. The version is the CMake project's; the package's
# dependencies are the binary's shared libraries (dpkg-shlibdeps) and the font the window's
# layout is measured in.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh package
umask 022

build=build/package
# Debian's hardening flags: stack protector, fortified functions, read-only relocations.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
    -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF -DTARNWICK_SANITIZE=OFF >/dev/null
cmake --build "$build" --parallel 2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

# dpkg-shlibdeps and dpkg-gencontrol work in a debian/ folder that holds the staged tree.
work=$build/deb
root=$work/debian/tarnwick
rm -rf "$work"
mkdir -p "$work/debian" "$root"
DESTDIR=$(realpath "$root") cmake --install "$build" >/dev/null
cp data/debian/control "$work/debian/control"

# The changelog holds one entry for each release the metainfo lists, newest first.
metainfo=data/org.tarnwick.Tarnwick.metainfo.xml
maintainer=$(sed -n 's/^Maintainer: //p' data/debian/control)
awk '/<release /, /<\/release>/' "$metainfo" |
    sed -n -e 's/.*<release version="\([^"]*\)" date="\([^"]*\)".*/\1 \2/p' \
        -e 's/.*<p>\(.*\)<\/p>.*/  \1/p' |
    while read -r first rest; do
        if [[ $first =~ ^[0-9] ]]; then
            printf 'tarnwick (%s) unstable; urgency=medium\n\n' "$first"
            stamp=$(LC_ALL=C date -u -R -d "$rest 12:00")
        else
            echo "$first $rest" | fold -s -w 74 | sed -e '1s/^/  * /' -e '2,$s/^/    /'
            printf '\n -- %s  %s\n\n' "$maintainer" "$stamp"
        fi
    done | sed -e 's/ *$//' >"$work/debian/changelog.tmp"
# Without the blank line after the last entry.
printf '%s\n' "$(cat "$work/debian/changelog.tmp")" >"$work/debian/changelog"
rm "$work/debian/changelog.tmp"
head -1 "$work/debian/changelog" | grep -q "($version)" || {
    echo "The newest release in $metainfo is not $version" >&2
    exit 1
}

doc=$root/usr/share/doc/tarnwick
mkdir -p "$doc"
cp data/debian/copyright "$doc/copyright"
# A package whose version has no Debian revision is native: its changelog is changelog.gz.
gzip -9n <"$work/debian/changelog" >"$doc/changelog.gz"
gzip -9n "$root/usr/share/man/man1/tarnwick.1"
strip --remove-section=.comment --remove-section=.note "$root/usr/bin/tarnwick"
chmod -R u=rwX,go=rX "$root"

(
    cd "$work"
    mkdir -p debian/tarnwick/DEBIAN
    dpkg-shlibdeps -Tdebian/substvars debian/tarnwick/usr/bin/tarnwick
    dpkg-gencontrol -ptarnwick -Pdebian/tarnwick -Tdebian/substvars
)
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/"*

deb=build/tarnwick_${version}_amd64.deb
SOURCE_DATE_EPOCH=$(date -u -d "$(sed -n 's/.*date="\([^"]*\)".*/\1/p' "$metainfo" | head -1)" +%s) \
    dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "Built $deb"
dpkg-deb --field "$deb" Depends Recommends | sed 's/^/  /'
lintian --fail-on error --display-info "$deb"
