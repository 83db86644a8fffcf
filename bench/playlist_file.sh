#!/usr/bin/env bash
# A playlist file of 100,000 entries read and inserted in the middle of a 100,000-item list (the
# list alone, and behind the window's list view), and the list written as M3U, beside the
# settings file's save and restore of the same list.
# Usage: bench/playlist_file.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build.sh
build_bench playlist_file_bench
QT_QPA_PLATFORM=offscreen build/bench/bench/playlist_file_bench --benchmark_counters_tabular=true
