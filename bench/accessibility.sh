#!/usr/bin/env bash
# A screen reader entering a 1,000-item list: the name and states of every item read through the
# accessibility stack (a private session bus, the accessibility bus and registry) with the Atspi
# library, the program beside Qt's own list widget holding the same items, in the same run.
# Goal: about as fast as the reference, under half a second.
# Usage: bench/accessibility.sh [RUNS] [ITEMS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
items=${2:-1000}
source bench/build.sh
build_bench tarnwick bare_list
bin=$PWD/build/bench
source bench/xvfb.sh
work=$(mktemp -d /tmp/tarnwick-bench-XXXXXX)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
program() { dpkg-query -S "*/$1" | sed -n "s|^[^:]*: \(.*/$1\)$|\1|p" | head -1; }

start_xvfb
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" &
pids+=($!)
until [[ -s $work/bus ]]; do sleep 0.05; done
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
"$(program at-spi-bus-launcher)" --launch-immediately --a11y=1 --screen-reader=1 &
pids+=($!)
until dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress >/dev/null 2>&1; do sleep 0.05; done
"$(program at-spi2-registryd)" &
pids+=($!)

ffmpeg -nostdin -loglevel error -f lavfi -i color=c=red:size=160x120:rate=25:duration=1 \
    -c:v mpeg1video "$work/clip.mpg"
mkdir "$work/films"
files=()
for i in $(seq -w 1 "$items"); do
    ln -s "$work/clip.mpg" "$work/films/фильм $i.mpg"
    files+=("$work/films/фильм $i.mpg")
done

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$bin/src/app/tarnwick" --enqueue "${files[@]}" >"$work/tarnwick.log" 2>&1 &
pids+=($!)
tarnwick=$!
"$bin/bench/bare_list" "${files[@]}" >"$work/bare.log" 2>&1 &
pids+=($!)
bare=$!
/usr/bin/python3 bench/accessibility_read.py "$runs" "$items" tarnwick="$tarnwick" \
    "Qt's list"="$bare"
