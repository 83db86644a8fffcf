#!/usr/bin/env bash
# CPU seconds to play a 10 s 640x480 clip to its end under Xvfb: Tarnwick's MediaPlayer drawing
# into a native window beside the mpv command with the same video output, in one run.
# Usage: bench/play_cpu.sh [BUILD_DIR] [ROUNDS]   (BUILD_DIR defaults to build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
rounds=${2:-3}
player="$build/bench/media_play_to_end"
[[ -x "$player" ]] || { echo "build $player first (-DTARNWICK_BENCH=ON)" >&2; exit 2; }

source bench/xvfb.sh
work=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$work"' EXIT

clip="$work/clip.mpg"
ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=640x480:rate=25:duration=10 \
    -c:v mpeg1video -q:v 4 "$clip"

start_xvfb

# name|command...; each run appends "user sys wall maxrss_kib" to $work/<name>
declare -A commands=(
    [tarnwick-x11]="$player $clip x11 null"
    [mpv-x11]="mpv --no-config --really-quiet --vo=x11 --ao=null --geometry=640x480+0+0 $clip"
    [tarnwick-default]="$player $clip '' null"
)
order=(tarnwick-x11 mpv-x11 tarnwick-default)
for ((r = 0; r < rounds; r++)); do
    for name in "${order[@]}"; do
        eval "/usr/bin/time -a -o '$work/$name' -f '%U %S %e %M' ${commands[$name]}" \
            >/dev/null 2>"$work/$name.err" || { cat "$work/$name.err" >&2; exit 1; }
    done
done

printf '%-18s %10s %10s %10s\n' "player" "CPU s" "wall s" "max MiB"
for name in "${order[@]}"; do
    # Medians over the rounds.
    awk -v name="$name" '{ cpu[NR] = $1 + $2; wall[NR] = $3; rss[NR] = $4 / 1024 }
        function median(a, n,   i, j, t) {
            for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
        END { printf "%-18s %10.2f %10.2f %10.0f\n", name, median(cpu, NR), median(wall, NR), median(rss, NR) }' \
        "$work/$name"
done
echo "(medians of $rounds rounds; tarnwick-default = the video outputs Tarnwick picks by itself)"
