#!/usr/bin/env bash
# The playback state file's write with 1,000 remembered files beside the settings file's
# checkpoint (with lists of 1,000 and 100,000 items): the GUI thread's part of each, which must
# stay under 1 ms, and the worker's write; and the read at start-up.
# Usage: bench/playback_memory.sh [REPETITIONS]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build.sh
build_bench playback_memory_bench
build/bench/bench/playback_memory_bench --benchmark_repetitions="${1:-5}" \
    --benchmark_report_aggregates_only=true
