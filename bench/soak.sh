#!/usr/bin/env bash
# The soak: the program under Xvfb playing three short clips round and round with both playback
# options on, for CHANGES changes of file (default 1000, about 20 minutes); its open descriptors,
# threads and resident memory at the start, every 100 changes and at the end. They must stay
# flat, and the program must still close normally.
# Usage: bench/soak.sh [CHANGES]
set -euo pipefail
cd "$(dirname "$0")/.."
changes=${1:-1000}
source bench/build.sh
build_bench tarnwick soak_bench
source bench/xvfb.sh
work=$(mktemp -d /tmp/tarnwick-bench-XXXXXX)
trap 'stop_xvfb; rm -rf "$work"' EXIT
source bench/colour_clips.sh
make_soak_clips "$work"
start_xvfb
build/bench/bench/soak_bench "$changes" "$PWD/build/bench/src/app/tarnwick" \
    "$work"/{red,lime,blue}.mpg
