#!/usr/bin/env bash
# Runs a command of this tree, as root, inside a Debian chroot of the other release the project
# builds on: Debian 13 (trixie) on a Debian 12 machine, Debian 12 (bookworm) on a Debian 13 one.
#
#   bash scripts/chroot.sh bash scripts/test.sh       # the test command there
#   bash scripts/chroot.sh --suite                    # which release that is
#   TARNWICK_SUITE=forky bash scripts/chroot.sh ...    # another release
#   TARNWICK_CHROOT_KEEP_BUILD=1 bash scripts/chroot.sh ...   # build on the last run's build/
#
# The chroot is made with debootstrap from this machine's own Debian mirror and kept in
# /var/cache/tarnwick/chroot/<suite> (TARNWICK_CHROOT_CACHE), so the next run skips the
# bootstrap and the packages already installed. That is safe because the chroot holds nothing
# of the tree: the tree (its tracked and untracked files, not build/) is copied in afresh for
# every run; a lock keeps two runs on one machine from sharing it; a chroot whose making was cut
# short has no stamp and is made again. proc, sys, dev/pts and dev/shm are mounted for the run
# and unmounted when it ends, also on failure or interruption.
set -euo pipefail
cd "$(dirname "$0")/.."

# The project builds on Debian 12 (bookworm) and 13 (trixie): the chroot holds the one this
# machine is not.
case $(. /etc/os-release && echo "${VERSION_CODENAME:-}") in
trixie) suite=${TARNWICK_SUITE:-bookworm} ;;
*) suite=${TARNWICK_SUITE:-trixie} ;;
esac
[[ ${1:-} == --suite ]] && { echo "$suite"; exit 0; }
((EUID == 0)) || { echo "$0: run as root (debootstrap, chroot and mount need it)" >&2; exit 2; }
(($# > 0)) || { echo "usage: $0 [--suite] COMMAND [ARG...]" >&2; exit 2; }

cache=${TARNWICK_CHROOT_CACHE:-/var/cache/tarnwick/chroot}
root=$cache/$suite
tree=/src/tarnwick

# The Debian mirror this machine's apt uses (its first deb.debian.org-style source that is not
# the security archive), else the public one.
mirror() {
    local uri
    uri=$(apt-get indextargets --format '$(REPO_URI)' 'Identifier: Packages' 2>/dev/null |
        grep -v -e security -e '^$' | grep '/debian/*$' | head -1 || true)
    echo "${uri:-http://deb.debian.org/debian/}"
}

# Whether anything is mounted at or below the folder.
mounted_below() {
    awk -v dir="$1" '$2 == dir || index($2, dir "/") == 1 { found = 1 } END { exit !found }' \
        /proc/self/mounts
}

unmount_all() {
    local point
    # Deepest first.
    for point in $(awk -v dir="$root" 'index($2, dir "/") == 1 { print $2 }' /proc/self/mounts |
        sort -r); do
        umount "$point" 2>/dev/null || umount -l "$point"
    done
}

mkdir -p "$cache"
exec {lock}>"$cache/$suite.lock"
if ! flock -n "$lock"; then
    echo "Waiting for another run to leave the $suite chroot..."
    flock "$lock"
fi
trap unmount_all EXIT
trap 'exit 130' INT TERM HUP
# A run that was killed may have left its mounts.
unmount_all

stamp="$suite $(dpkg --print-architecture) minbase $(mirror)"
if [[ ! -f $root/.tarnwick-stamp || $(cat "$root/.tarnwick-stamp") != "$stamp" ]]; then
    bash scripts/deps.sh chroot
    if mounted_below "$root" || mounted_below "$root.new"; then
        echo "$0: something is still mounted below $root; not replacing it" >&2
        exit 1
    fi
    rm -rf "$root" "$root.new"
    echo "Making the $suite chroot in $root (debootstrap from $(mirror))..."
    debootstrap --variant=minbase "$suite" "$root.new" "$(mirror)" >"$cache/$suite.log" 2>&1 || {
        tail -20 "$cache/$suite.log" >&2
        exit 1
    }
    # Services are never started inside: the tests start what they need themselves.
    printf '#!/bin/sh\nexit 101\n' >"$root.new/usr/sbin/policy-rc.d"
    chmod 755 "$root.new/usr/sbin/policy-rc.d"
    echo "$stamp" >"$root.new/.tarnwick-stamp"
    mv "$root.new" "$root"
fi

mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mkdir -p "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

# The tree afresh: what git knows of (tracked, and untracked but not ignored), as it is now.
# TARNWICK_CHROOT_KEEP_BUILD=1 keeps the last run's build/ there, for quicker runs by hand; CI
# builds from nothing. The kept build may come from another tree or commit, whose files can be
# newer than this one's: so every file comes in dated now, and only a file whose bytes are the
# same as last run's takes back its old date, for the build to redo exactly what changed.
rm -rf "$root$tree.new"
mkdir -p "$root$tree.new"
git ls-files -z --cached --others --exclude-standard |
    (while IFS= read -r -d '' f; do [[ -e $f ]] && printf '%s\0' "$f"; done) |
    tar --null -T - -cf - | tar -m -xf - -C "$root$tree.new"
if [[ ${TARNWICK_CHROOT_KEEP_BUILD:-} == 1 && -d $root$tree/build ]]; then
    (cd "$root$tree.new" && find . -type f -print0) |
        while IFS= read -r -d '' f; do
            old=$root$tree/$f
            if [[ -f $old ]] && cmp -s "$old" "$root$tree.new/$f"; then
                touch -r "$old" "$root$tree.new/$f"
            fi
        done
    mv "$root$tree/build" "$root$tree.new/build"
fi
rm -rf "$root$tree"
mv "$root$tree.new" "$root$tree"
echo "In the $suite chroot: $*"
status=0
env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM="${TERM:-dumb}" \
    chroot "$root" /bin/bash -c 'cd "$0" && exec "$@"' "$tree" "$@" || status=$?
# Packages built there come out to build/<suite>/.
shopt -s nullglob
debs=("$root$tree"/build/*.deb)
if ((${#debs[@]} > 0)); then
    mkdir -p "build/$suite"
    cp "${debs[@]}" "build/$suite/"
    echo "Copied out to build/$suite/: ${debs[*]##*/}"
fi
exit "$status"
