#!/usr/bin/env bash
# CPU while playing natively on a headless Wayland compositor (weston, no GPU): the program's
# way there, mpv's software renderer into shared memory, against `mpv --vo=wlshm` drawing the
# same clip at the same size; goal: at most 1.05 times it. Beside it, the same mpv with the
# scaler threads the program sets (zimg-threads=2; mpv's default is one a core): what the
# picture's way costs alone, the same conversion done by both. A 640x480 MPEG-1 clip in the
# designed window (drawn at 527x504) and a 720p H.264 clip drawn at 1280x720, the clips lasting
# 30 s.
# Each starts playing its clip (the program with the clip on its command line), is left to
# settle and then counted over 10 s from /proc; the runs alternate, so all see the same machine.
# A Wayland client cannot be clicked from outside, so unlike bench/play_cpu.sh the count starts
# a fixed time after the start, not at a play click.
# weston draws with either of its renderers, each run in turn unless named:
# - gl (on Mesa's llvmpipe here), as the desktops' compositors draw: they take a client's shared
#   memory into a texture and hand it back at once, so Qt draws each frame into one buffer;
# - pixman, which holds a buffer until the next one shows, so Qt copies the whole window into
#   its other buffer before each frame (mpv's own output draws whole frames and copies nothing).
# Usage: bench/play_cpu_wayland.sh [ROUNDS] [gl|pixman ...]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
shift || true
renderers=("$@")
((${#renderers[@]})) || renderers=(gl pixman)
seconds=10
settle=4
source bench/build.sh
build_bench tarnwick
work=$(mktemp -d /tmp/tarnwick-bench-XXXXXX)
source bench/weston.sh
trap 'stop_weston; rm -rf "$work"' EXIT
source bench/play_clips.sh
make_play_clips "$work"
tarnwick="$PWD/build/bench/src/app/tarnwick"
bare=(--osc=no --ytdl=no --load-scripts=no --load-stats-overlay=no --load-osd-console=no
    --load-auto-profiles=no --input-default-bindings=no)
tick=$(getconf CLK_TCK)

cpu_ticks() { # <pid>: user and system time of the process and its threads
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}
# Counts a started process over the seconds once it has settled; prints CPU seconds.
count() { # <pid>
    sleep "$settle"
    local before after
    before=$(cpu_ticks "$1")
    sleep "$seconds"
    after=$(cpu_ticks "$1")
    kill "$1"
    awk -v a="$after" -v b="$before" -v t="$tick" 'BEGIN { printf "%.2f", (a - b) / t }'
}
median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
# A saved window whose video area has the size (the list panel 280 wide beside it, the slider
# 34 high below it, the panel's border 2 around it).
settings_for() { # <config home> <width> <height>
    mkdir -p "$1/tarnwick"
    printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
        '[HKEY_CURRENT_USER\.\Tarnwick.ini\TForm1]' '"ShowCmd"="1"' '"PixelsPerInch"="96"' \
        "\"NormPos\"=\"0,0,$(($2 + 4 + 280)),$(($3 + 4 + 34))\"" '' >"$1/tarnwick/registry.reg"
}

bench() { # <clip> <width> <height> (the program's video area; empty for the designed window)
    local clip=$1 width=$2 height=$3 r pid program reference alike
    local -a ours=() theirs=() alikes=()
    for ((r = 1; r <= rounds; r++)); do
        rm -rf "$work/config"
        mkdir -p "$work/config"
        [[ -n $width ]] && settings_for "$work/config" "$width" "$height"
        XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/config/state" \
            "$tarnwick" "$clip" >/dev/null 2>&1 &
        pid=$!
        program=$(count "$pid")
        wait "$pid" 2>/dev/null || true
        mpv --no-config --vo=wlshm "${bare[@]}" \
            --geometry="${width:-527}x${height:-504}" "$clip" >/dev/null 2>&1 &
        pid=$!
        reference=$(count "$pid")
        wait "$pid" 2>/dev/null || true
        mpv --no-config --vo=wlshm "${bare[@]}" --zimg-threads=2 \
            --geometry="${width:-527}x${height:-504}" "$clip" >/dev/null 2>&1 &
        pid=$!
        alike=$(count "$pid")
        wait "$pid" 2>/dev/null || true
        echo "round $r: software $program s, wlshm $reference s, wlshm-2threads $alike s"
        ours+=("$program")
        theirs+=("$reference")
        alikes+=("$alike")
    done
    local a b c
    a=$(printf '%s\n' "${ours[@]}" | median)
    b=$(printf '%s\n' "${theirs[@]}" | median)
    c=$(printf '%s\n' "${alikes[@]}" | median)
    echo "median: software $a s, wlshm $b s, wlshm-2threads $c s over ${seconds} s;" \
        "ratio $(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')," \
        "to the same threads $(awk -v a="$a" -v c="$c" 'BEGIN { printf "%.2f", a / c }')"
}

for renderer in "${renderers[@]}"; do
    start_weston 1920x1080 "$renderer"
    echo "== weston's $renderer renderer: software renderer against mpv --vo=wlshm, 640x480 clip" \
        "in the designed window (goal: 1.05)"
    bench "$work/small.mpg" "" ""
    echo
    echo "== weston's $renderer renderer: software renderer against mpv --vo=wlshm, 720p clip" \
        "drawn at 1280x720 (goal: 1.05)"
    bench "$work/720p.mp4" 1280 720
    echo
    stop_weston
done
