#!/usr/bin/env bash
# The saved state with a long list: save and restore of 100,000 items through the state storage,
# and start-up (exec to the window mapped) with that list stored beside start-up with none.
# Usage: bench/saved_state.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build.sh
build_bench tarnwick startup_bench saved_state_bench

build/bench/bench/saved_state_bench --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true

source bench/xvfb.sh
work=$(mktemp -d /tmp/tarnwick-bench-XXXXXX)
trap 'stop_xvfb; rm -rf "$work"' EXIT
# The current item is a real clip, so the start opens it as it would any stored list; every
# path is 60 characters long.
pad=$((60 - ${#work} - 9))
clip="$work/clip$(printf '%*s' "$pad" '' | tr ' ' _).mpg"
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi \
    -i color=c=blue:size=320x240:rate=25:duration=5 -c:v mpeg1video "$clip"
count=100000
current=$((count / 2))
{
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1]\r\n'
    printf '"FileIndex_Value"="%d"\r\n"MPlayer_FileName"="%s"\r\n\r\n' "$current" "$clip"
    printf '[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1.ListBox1_Items]\r\n"Count"="%d"\r\n' "$count"
    awk -v n="$count" -v current="$current" -v clip="$clip" 'BEGIN {
        for (i = 0; i < n; i++)
            printf "\"Item%d\"=\"%s\"\r\n", i,
                i == current ? clip : sprintf("/home/someone/Videos/holiday 2025/reel %06d - part 001.mpg", i)
    }'
} >"$work/list.reg"
# The same start with only the current item, to tell the list's share from the clip's.
{
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1.ListBox1_Items]\r\n'
    printf '"Count"="1"\r\n"Item0"="%s"\r\n' "$clip"
} >"$work/one.reg"

start_xvfb
build/bench/bench/startup_bench "${1:-15}" \
    -- list --settings="$work/list.reg" "$PWD/build/bench/src/app/tarnwick" \
    -- one --settings="$work/one.reg" "$PWD/build/bench/src/app/tarnwick" \
    -- empty "$PWD/build/bench/src/app/tarnwick"
