#!/usr/bin/env bash
# A fuzz test: replays every input in the corpus folder (the seeds, every input a fuzz run ever
# failed on, and the minimised corpus of long runs), then fuzzes a fixed number of runs from a
# fixed seed, so it gives the same verdict every time. New inputs go to the work folder, never to
# the corpus.
# Usage: replay_and_fuzz.sh BINARY WORK-DIR CORPUS-DIR DICTIONARY
set -euo pipefail
binary=$1
work=$2
corpus=$3
dict=$4
rm -rf "$work"
mkdir -p "$work/found"
cd "$work"
"$binary" -artifact_prefix="$work/" "$corpus"/*
# About 30 seconds with the sanitizers on this machine.
"$binary" -seed=1 -runs=25000 -reload=0 -max_len=4096 -timeout=30 -rss_limit_mb=2048 \
    -dict="$dict" -artifact_prefix="$work/" -print_final_stats=1 "$work/found" "$corpus"
