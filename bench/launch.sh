#!/usr/bin/env bash
# A later launch handing its request to the running window: exec to exit 0, with no files (the
# window only comes to the front) and with one file (added, and played or only enqueued),
# beside `tarnwick --version`, the same program starting and ending without a socket or a
# display, in the same run. Goal: a hand-over within 200 ms.
# Usage: bench/launch.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build.sh
build_bench tarnwick
bin=$PWD/build/bench/src/app/tarnwick
runs=${1:-40}

work=$(mktemp -d)
first=
cleanup() {
    [[ -n "$first" ]] && kill "$first" 2>/dev/null && wait "$first" 2>/dev/null
    stop_xvfb
    rm -rf "$work"
}
source bench/xvfb.sh
trap cleanup EXIT
start_xvfb
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
ffmpeg -nostdin -loglevel error -f lavfi -i color=c=red:size=160x120:rate=25:duration=2 \
    -c:v mpeg1video "$work/clip.mpg"

"$bin" >"$work/first.log" 2>&1 &
first=$!
# The window listens once it is shown.
for _ in $(seq 200); do
    [[ -S $XDG_RUNTIME_DIR/tarnwick/display-${DISPLAY#:}.socket ]] &&
        xdotool search --onlyvisible --name 'Tarnwick v' >/dev/null 2>&1 && break
    sleep 0.05
done
# Each run but the last kind starts with the window idle; the last comes while the window is
# still opening the file the run before handed it (its open blocks the window's loop).
idle=(--prepare 'sleep 0.3')
hyperfine -N --warmup 3 --runs "$runs" \
    "${idle[@]}" -n 'reference: tarnwick --version' "$bin --version" \
    "${idle[@]}" -n 'hand-over, no files' "$bin" \
    "${idle[@]}" -n 'hand-over, --enqueue one file' "$bin --enqueue $work/clip.mpg" \
    "${idle[@]}" -n 'hand-over, one file to play' "$bin $work/clip.mpg" \
    --prepare true -n 'hand-over, one file to play, back to back' "$bin $work/clip.mpg"
