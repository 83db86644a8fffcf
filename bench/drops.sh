#!/usr/bin/env bash
# The list's edits behind drags and drops, with 100,000 items: moving 10,000 scattered selected
# items and inserting 1,000 dropped files, beside deleting the same 10,000 and appending 1,000.
# Usage: bench/drops.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh bench
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF \
    -DTARNWICK_BENCH=ON >/dev/null
cmake --build build/bench -j2 --target playlist_move_bench >/dev/null
QT_QPA_PLATFORM=offscreen build/bench/bench/playlist_move_bench --benchmark_counters_tabular=true
