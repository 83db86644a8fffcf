#!/usr/bin/env bash
# Fuzzes the readers and writers of the program's files for as long as asked (default 600
# seconds each), from a random seed: the settings file's (registry) and the playback state
# file's (playback-state), each starting from its corpus in tests/fuzz and what earlier runs
# found (build/fuzz/<target>/found). Uses the fuzz targets the test build makes. An input that
# fails lands in build/fuzz/<target>/ as crash-* (or leak-*, timeout-*): mend the cause, then
# copy it into the target's corpus, where the test command replays it from then on. To fold a
# long run's finds into the checked-in corpus:
#   build/asan/tests/fuzz/target/registry_reader_fuzz -merge=1 tests/fuzz/corpus \
#       build/fuzz/registry/found
# Usage: scripts/fuzz.sh [seconds] [registry|playback-state ...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-600}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(registry playback-state)
bash scripts/deps.sh test
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON >/dev/null
cmake --build build/asan --target fuzz_targets >/dev/null

for target in "${targets[@]}"; do
    case $target in
    registry) binary=registry_reader_fuzz corpus=corpus dict=registry.dict ;;
    playback-state) binary=playback_state_fuzz corpus=playback_state_corpus dict=playback_state.dict ;;
    *) echo "usage: $0 [seconds] [registry|playback-state ...]" >&2; exit 2 ;;
    esac
    work=$root/build/fuzz/$target
    mkdir -p "$work/found"
    (
        cd "$work"
        "$root/build/asan/tests/fuzz/target/$binary" -max_total_time="$seconds" -timeout=30 \
            -rss_limit_mb=2048 -max_len=65536 -dict="$root/tests/fuzz/$dict" \
            -artifact_prefix="$work/" -print_final_stats=1 "$work/found" \
            "$root/tests/fuzz/$corpus"
    )
done
