#!/usr/bin/env bash
# CPU while playing clips with sound under Xvfb, a display without a GPU: the program beside the
# mpv command drawing the same clip at the same size in the same place, counted over 10 s from
# the command that starts playback, once each has settled after its start (the clips last 30 s),
# alternating in one run.
# - The program's way there, mpv's software renderer, against `mpv --vo=x11` (the output mpv's own
#   probing settles on there), plain and without the scripts and key bindings the program leaves
#   out too; goal: at most 1.0 times it. A 640x480 MPEG-1 clip in the designed window (drawn at
#   527x504) and a 720p H.264 clip drawn at 1280x720. Beside them, the same mpv with the scaler
#   threads the program sets (zimg-threads=2; mpv's default is one a core): what the picture's
#   way costs alone, the same conversion done by both.
# - For reference only: OpenGL forced onto Mesa's software renderer (llvmpipe) against
#   `mpv --vo=gpu` on the same renderer. Without a GPU the program never draws that way.
# Usage: bench/play_cpu.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
source bench/build.sh
build_bench tarnwick play_cpu_bench
source bench/xvfb.sh
work=$(mktemp -d /tmp/tarnwick-bench-XXXXXX)
trap 'stop_xvfb; rm -rf "$work"' EXIT
source bench/play_clips.sh
make_play_clips "$work"
# Wide enough for the window around a 1280x720 picture.
start_xvfb 1920x1080x24
tarnwick="$PWD/build/bench/src/app/tarnwick"
bare=(--osc=no --ytdl=no --load-scripts=no --load-stats-overlay=no --load-osd-console=no
    --load-auto-profiles=no --input-default-bindings=no)
run() { # <clip> <area> <program's name> <its environment...> -- <references...>
    build/bench/bench/play_cpu_bench "$rounds" 10 "$@"
}
echo "== software renderer against mpv --vo=x11, 640x480 clip in the designed window (goal: 1.0)"
run "$work/small.mpg" window -- software "$tarnwick" \
    -- x11 mpv --no-config --vo=x11 -- x11-bare mpv --no-config --vo=x11 "${bare[@]}" \
    -- x11-2threads mpv --no-config --vo=x11 "${bare[@]}" --zimg-threads=2
echo
echo "== software renderer against mpv --vo=x11, 720p clip drawn at 1280x720 (goal: 1.0)"
run "$work/720p.mp4" 1280x720 -- software "$tarnwick" \
    -- x11 mpv --no-config --vo=x11 -- x11-bare mpv --no-config --vo=x11 "${bare[@]}" \
    -- x11-2threads mpv --no-config --vo=x11 "${bare[@]}" --zimg-threads=2
for area in window 1280x720; do
    clip="$work/small.mpg"
    [[ $area == window ]] || clip="$work/720p.mp4"
    echo
    echo "== reference: OpenGL on llvmpipe against mpv --vo=gpu on llvmpipe, $(basename "$clip")"
    run "$clip" "$area" -- opengl TARNWICK_VIDEO=opengl LIBGL_ALWAYS_SOFTWARE=1 "$tarnwick" \
        -- gpu mpv --no-config --vo=gpu --gpu-api=opengl --gpu-sw=yes "${bare[@]}"
done
