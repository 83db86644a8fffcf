#!/usr/bin/env bash
# CPU while playing a 10 s 640x480 MPEG-1 clip with sound under Xvfb: the program beside the mpv
# command with the same list of video outputs (gpu over OpenGL, else xv, else x11), all drawing
# the same size in the same place, counted from the command that starts playback over the same
# wall time, alternating in one run (goal: the program at most 1.05 times mpv). The second mpv
# is stricter: without the scripts and key bindings the program leaves out too.
# Usage: bench/play_cpu.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
source bench/build.sh
build_bench tarnwick play_cpu_bench
source bench/xvfb.sh
work=$(mktemp -d /tmp/tarnwick-bench-XXXXXX)
trap 'stop_xvfb; rm -rf "$work"' EXIT
clip="$work/clip.mpg"
ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i testsrc=size=640x480:rate=25:duration=10 \
    -f lavfi -i sine=frequency=440:duration=10 \
    -c:v mpeg1video -q:v 4 -c:a mp2 "$clip"
start_xvfb
build/bench/bench/play_cpu_bench "$rounds" 10 "$clip" "$PWD/build/bench/src/app/tarnwick" \
    -- mpv mpv --no-config --vo=gpu,xv,x11 --gpu-api=opengl \
    -- mpv-bare mpv --no-config --vo=gpu,xv,x11 --gpu-api=opengl --osc=no --ytdl=no \
    --load-scripts=no --load-stats-overlay=no --load-osd-console=no --load-auto-profiles=no \
    --input-default-bindings=no
