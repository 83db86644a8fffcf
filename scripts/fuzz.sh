#!/usr/bin/env bash
# Fuzzes the readers of outside input for as long as asked (default 600 seconds each), from a
# random seed: the settings file's reader and writer (registry), the playlist files' reader and
# writer (playlist) and the playback state file's reader (playback-state), the named ones or all
# in turn. Each starts from its checked-in corpus (tests/fuzz/corpus, tests/fuzz/playlist_corpus,
# tests/fuzz/playback_state_corpus) and what earlier runs found (build/fuzz/<target>/found), with
# the fuzz targets the test build makes. An input that fails lands in build/fuzz/<target>/ as
# crash-* (or leak-*, timeout-*): mend the cause, then copy it into the target's corpus, where the
# test command replays it from then on. To fold a long run's finds into the checked-in corpus:
#   build/asan/tests/fuzz/target/playlist_reader_fuzz -merge=1 tests/fuzz/playlist_corpus \
#       build/fuzz/playlist/found
# Usage: scripts/fuzz.sh [seconds] [registry|playlist|playback-state ...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-600}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(registry playlist playback-state)
# The target's binary, corpus and dictionary.
inputs_of() {
    case $1 in
    registry) binary=registry_reader_fuzz corpus=corpus dict=registry.dict ;;
    playlist) binary=playlist_reader_fuzz corpus=playlist_corpus dict=playlist.dict ;;
    playback-state) binary=playback_state_fuzz corpus=playback_state_corpus dict=playback_state.dict ;;
    *)
        echo "fuzz.sh: unknown target '$1' (registry, playlist or playback-state)" >&2
        exit 2
        ;;
    esac
    binary=$root/build/asan/tests/fuzz/target/$binary
    corpus=$root/tests/fuzz/$corpus
    dict=$root/tests/fuzz/$dict
}
for target in "${targets[@]}"; do
    inputs_of "$target"
done
bash scripts/deps.sh test
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON >/dev/null
cmake --build build/asan --target fuzz_targets >/dev/null
status=0
for target in "${targets[@]}"; do
    inputs_of "$target"
    work=$root/build/fuzz/$target
    mkdir -p "$work/found"
    echo "fuzz.sh: $target for $seconds seconds"
    (cd "$work" && "$binary" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
        -max_len=65536 -dict="$dict" -artifact_prefix="$work/" -print_final_stats=1 \
        "$work/found" "$corpus") || status=$?
done
exit $status
