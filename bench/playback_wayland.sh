#!/usr/bin/env bash
# The wait between one clip's end and the next clip's first picture when the list moves on by
# itself, natively on Wayland: offscreen with no video or audio output, then drawn into the
# window on a headless weston of its own with the video output the program picks by itself, the
# picture read from the window's buffer as each paint of the video commits it to weston (the
# last clip checked on weston's screen at the end). Goal: the program's part, from the end
# noticed to the next picture committed, at most 100 ms median. bench/playback.sh has the same
# on X11 and the timer tick's cost.
# Usage: bench/playback_wayland.sh [ROUNDS]   (rounds over the gap program's 5 clips, default 4)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build.sh
build_bench playback_gap
bin=build/bench/bench
echo "== from one clip's end to the next one's picture, no window, no sound"
QT_QPA_PLATFORM=offscreen "$bin/playback_gap" "${1:-4}"
echo
echo "== the same, drawn into the window on weston"
source bench/weston.sh
trap stop_weston EXIT
start_weston
QT_QPA_PLATFORM=wayland "$bin/playback_gap" "${1:-4}" --window
