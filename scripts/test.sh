#!/usr/bin/env bash
# Builds Tarnwick with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
# Tests that need a display start their own Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
# Warnings are errors here: the tree stays at zero. The benchmarks are built too, so that they
# keep up with the code they measure.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON \
    -DTARNWICK_WERROR=ON -DTARNWICK_BENCH=ON >/dev/null
cmake --build build/asan
cd build/asan
ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"
