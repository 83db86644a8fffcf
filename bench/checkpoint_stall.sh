#!/usr/bin/env bash
# Checkpoints with a long list: the longest event-loop stall while Delete is held on a
# 100,000-item list and the checkpoints write behind, beside the same burst with them stopped,
# and the time from the last delete to the file holding it. Release build, offscreen.
# Usage: bench/checkpoint_stall.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build.sh
build_bench checkpoint_stall
QT_QPA_PLATFORM=offscreen build/bench/bench/checkpoint_stall "${1:-3}"
