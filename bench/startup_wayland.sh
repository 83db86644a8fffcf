#!/usr/bin/env bash
# Start-up natively on Wayland, on a headless weston of its own: exec to the window's first
# picture reaching the compositor (the first commit of its top-level surface with a buffer, as
# weston dispatches it: its protocol log, no client runs with one of its own), the program
# beside a bare Qt window of the same size (the goal: at most 1.5 times it) and
# `mpv --idle --force-window`. On Wayland a window shows with its first picture, so unlike
# bench/startup.sh (exec to the window mapped, before it paints) this includes the first paint,
# for the bare window too; each is also timed to its window made (the surface's first commit,
# before any picture: where X11 maps it) and to weston putting it on its output.
# Then the first play after start. Nothing can click a Wayland window from outside: the program
# starts with a saved list of one clip (blue, opened at start), and at once when its first
# picture reached weston (before a person could: whatever the start leaves for later lands on
# it) and half a second later, it is handed a red clip, which it adds and plays: by a later
# launch, `tarnwick RED`, and by MPRIS (`playerctl open`, on a session bus of the script's own).
# Timed from the exec of that command to the red picture's commit reaching weston, and to
# weston's screen showing it; the command's own exec to exit beside. All alternate on one weston.
# Usage: bench/startup_wayland.sh [RUNS] [OLD]
#   OLD: another build of the program (say, of an earlier commit) timed beside this one.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
old=${2:-}
source bench/build.sh
build_bench tarnwick startup_wayland_bench bare_window first_play_wayland_bench
bin=build/bench/bench
tarnwick="$PWD/build/bench/src/app/tarnwick"
source bench/weston.sh
source bench/session_bus.sh
work=$(mktemp -d /tmp/tarnwick-bench-XXXXXX)
trap 'stop_weston; stop_session_bus; rm -rf "$work"' EXIT
source bench/colour_clips.sh
make_first_play_clips "$work"
start_weston
# Qt on its own would pick xcb: both are told what a Wayland session would tell them.
export QT_QPA_PLATFORM=wayland

compare=(-- tarnwick "$tarnwick")
[[ -n "$old" ]] && compare+=(-- old "$old")
echo "== exec to the window's first picture at weston (goal: tarnwick at most 1.5 x bare)"
"$bin/startup_wayland_bench" "$runs" "${compare[@]}" \
    -- mpv mpv --no-config --really-quiet --idle --force-window -- bare "$bin/bare_window"
start_session_bus
for wait in 0 500; do
    echo
    echo "== the first play, a clip handed $wait ms after the first picture"
    "$bin/first_play_wayland_bench" "$runs" "$work/red.mpg" "$work/blue.mpg" "$wait" \
        "${compare[@]}"
done
