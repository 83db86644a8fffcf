#!/usr/bin/env bash
# Sourced by the benchmark scripts, from the project's root: installs what the benchmarks need
# and builds the named targets in the Release tree build/bench.
# Usage: build_bench TARGET...
build_bench() {
    bash scripts/deps.sh bench
    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF \
        -DTARNWICK_BENCH=ON >/dev/null
    cmake --build build/bench -j2 --target "$@" >/dev/null
}
