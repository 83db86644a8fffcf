#!/usr/bin/env bash
# Start-up time: exec to the window mapped, Tarnwick beside `mpv --idle --force-window`,
# alternating on one Xvfb display. Usage: bench/startup.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh bench
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF \
    -DTARNWICK_BENCH=ON >/dev/null
cmake --build build/bench --target tarnwick startup_bench >/dev/null
source bench/xvfb.sh
trap stop_xvfb EXIT
start_xvfb
build/bench/bench/startup_bench "${1:-15}" \
    -- tarnwick "$PWD/build/bench/src/tarnwick" \
    -- mpv mpv --idle --force-window
