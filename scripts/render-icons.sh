#!/usr/bin/env bash
# Renders the icon's PNGs (data/icons/<size>.png) from its SVGs. The smallest sizes come from
# drawings of their own on a whole-pixel grid; the others from the scalable icon.
# The PNGs are kept in the tree: run this after changing an SVG, and commit the result.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh icons
dir=data/icons
for size in 16 22 24 32 48 64 128 256; do
    src=$dir/org.tarnwick.Tarnwick.svg
    [[ -f $dir/org.tarnwick.Tarnwick-$size.svg ]] && src=$dir/org.tarnwick.Tarnwick-$size.svg
    rsvg-convert --width "$size" --height "$size" --output "$dir/$size.png" "$src"
done
