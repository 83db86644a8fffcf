#!/usr/bin/env bash
# Fuzzes the settings file's reader and writer for as long as asked (default 600 seconds), from
# a random seed, starting from tests/fuzz/corpus and what earlier runs found (build/fuzz/found).
# Uses the fuzz target the test build makes. An input that fails lands in build/fuzz/ as
# crash-* (or leak-*, timeout-*): mend the cause, then copy it into tests/fuzz/corpus, where the
# test command replays it from then on. To fold a long run's finds into the checked-in corpus:
#   build/asan/tests/fuzz/target/registry_reader_fuzz -merge=1 tests/fuzz/corpus build/fuzz/found
# Usage: scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-600}
bash scripts/deps.sh test
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON >/dev/null
cmake --build build/asan --target registry_reader_fuzz >/dev/null
binary=$root/build/asan/tests/fuzz/target/registry_reader_fuzz
work=$root/build/fuzz
mkdir -p "$work/found"
cd "$work"
exec "$binary" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=65536 \
    -dict="$root/tests/fuzz/registry.dict" -artifact_prefix="$work/" -print_final_stats=1 \
    "$work/found" "$root/tests/fuzz/corpus"
