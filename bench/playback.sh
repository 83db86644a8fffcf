#!/usr/bin/env bash
# Playback figures: the cost of one 100 ms timer tick while a file plays (Google Benchmark), and
# the wait between one clip's end and the next clip's first frame when the list moves on by
# itself. Both run offscreen with the real media player and no video or audio output.
# Usage: bench/playback.sh [ROUNDS]   (rounds over the gap program's 5 clips, default 4)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh bench
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF \
    -DTARNWICK_BENCH=ON >/dev/null
cmake --build build/bench -j2 --target playback_bench playback_gap >/dev/null
export QT_QPA_PLATFORM=offscreen
echo "== one timer tick while playing (goal: median under 100 us)"
build/bench/bench/playback_bench --benchmark_counters_tabular=true
echo
echo "== from one clip's end to the next one's first frame (goal: under 1 s, median under 600 ms)"
build/bench/bench/playback_gap "${1:-4}"
