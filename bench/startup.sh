#!/usr/bin/env bash
# Start-up: exec to the window mapped, the program beside a bare Qt window of the same size (the
# goal: at most 1.5 times it) and `mpv --idle --force-window`; then the first play after start,
# the click on the play button to the played clip's picture, clicked at once when the window
# shows (before a person could: whatever the start leaves for later lands on it) and half a
# second later. All alternate on one Xvfb display.
# Usage: bench/startup.sh [RUNS] [BEFORE]
#   BEFORE: another build of the program (say, of an earlier commit) timed beside this one.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
before=${2:-}
source bench/build.sh
build_bench tarnwick startup_bench bare_window first_play_bench
bin=build/bench/bench
tarnwick="$PWD/build/bench/src/app/tarnwick"
source bench/xvfb.sh
work=$(mktemp -d /tmp/tarnwick-bench-XXXXXX)
trap 'stop_xvfb; rm -rf "$work"' EXIT
source bench/colour_clips.sh
make_first_play_clips "$work"
start_xvfb

compare=(-- tarnwick "$tarnwick")
[[ -n "$before" ]] && compare+=(-- before "$before")
echo "== exec to the window mapped (goal: tarnwick at most 1.5 x bare)"
"$bin/startup_bench" "$runs" "${compare[@]}" \
    -- mpv mpv --no-config --really-quiet --idle --force-window -- bare "$bin/bare_window"
for wait in 0 500; do
    echo
    echo "== the first play, clicked $wait ms after the window shows"
    "$bin/first_play_bench" "$runs" "$work/red.mpg" "$work/blue.mpg" "$wait" "${compare[@]}"
done
