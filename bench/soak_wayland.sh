#!/usr/bin/env bash
# The soak natively on Wayland: the program on a headless weston of its own playing three short
# clips round and round with both playback options on, for CHANGES changes of file (default
# 1000, about 20 minutes); its open descriptors, threads and resident memory at the start, every
# 100 changes and at the end. They must stay flat, and the program must still close normally.
# Each change is seen in the window's buffers (the memory it shares with weston, read through
# /proc: run as root), and weston's screen must show a clip at each count.
# Usage: bench/soak_wayland.sh [CHANGES]
set -euo pipefail
cd "$(dirname "$0")/.."
changes=${1:-1000}
source bench/build.sh
build_bench tarnwick soak_wayland_bench
source bench/weston.sh
work=$(mktemp -d /tmp/tarnwick-bench-XXXXXX)
trap 'stop_weston; rm -rf "$work"' EXIT
source bench/colour_clips.sh
make_soak_clips "$work"
start_weston
build/bench/bench/soak_wayland_bench "$changes" "$PWD/build/bench/src/app/tarnwick" \
    "$work"/{red,lime,blue}.mpg
