#!/usr/bin/env bash
# Takes the README's screenshot of the window (or one at $1) on a virtual display.
# QT_SCALE_FACTOR=2 scripts/screenshot.sh shows it at twice the size.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh xvfb x11-utils imagemagick openbox
output=$(realpath -m "${1:-docs/screenshot.png}")
cmake --preset release >/dev/null
cmake --build --preset release --target quorix -j"$(nproc)"
mkdir -p "$(dirname "$output")"
source scripts/virtual-display.sh
start_virtual_display
start_on_virtual_display build/release/app/quorix
capture_window "$output"
echo "$output"
