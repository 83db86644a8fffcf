#!/usr/bin/env bash
# Playback figures: the cost of one 100 ms timer tick while a file plays (Google Benchmark), and
# the wait between one clip's end and the next clip's first picture when the list moves on by
# itself: offscreen with no video or audio output, then drawn into the window under an Xvfb of
# its own with the video output the program picks by itself, the picture read from the screen.
# Goal: the program's part, from the end noticed to the next picture on screen, at most 100 ms
# median.
# Usage: bench/playback.sh [ROUNDS]   (rounds over the gap program's 5 clips, default 4)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build.sh
build_bench playback_bench playback_gap
bin=build/bench/bench
echo "== one timer tick while playing (goal: median under 100 us)"
QT_QPA_PLATFORM=offscreen "$bin/playback_bench" --benchmark_counters_tabular=true
echo
echo "== from one clip's end to the next one's picture, no window, no sound"
QT_QPA_PLATFORM=offscreen "$bin/playback_gap" "${1:-4}"
echo
echo "== the same, drawn into the window on an Xvfb screen"
source bench/xvfb.sh
trap stop_xvfb EXIT
start_xvfb
"$bin/playback_gap" "${1:-4}" --window
