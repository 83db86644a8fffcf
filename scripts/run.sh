#!/usr/bin/env bash
# Builds Tarnwick (release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF >/dev/null
cmake --build build/release --target tarnwick
exec build/release/src/app/tarnwick "$@"
