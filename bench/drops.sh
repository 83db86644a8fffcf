#!/usr/bin/env bash
# The list's edits behind drags and drops, with 100,000 items: moving 10,000 scattered selected
# items and inserting 1,000 dropped files, beside deleting the same 10,000 and appending 1,000.
# Usage: bench/drops.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build.sh
build_bench playlist_move_bench
QT_QPA_PLATFORM=offscreen build/bench/bench/playlist_move_bench --benchmark_counters_tabular=true
