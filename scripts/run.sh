#!/usr/bin/env bash
# Builds Quorix and starts it; with no display, on a virtual one, of which it saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  scripts/setup.sh xvfb x11-utils imagemagick openbox
  display=virtual
else
  scripts/setup.sh
  display=own
fi
cmake --preset release >/dev/null
cmake --build --preset release --target quorix -j"$(nproc)"
[ "$display" = virtual ] || exec build/release/app/quorix

echo "No display was found (neither DISPLAY nor WAYLAND_DISPLAY is set)."
echo "Starting Quorix on a virtual X display (Xvfb), where no one can see it."
source scripts/virtual-display.sh
start_virtual_display
start_on_virtual_display build/release/app/quorix
screenshot=$PWD/build/release/quorix-screenshot.png
capture_window "$screenshot"
echo "Screenshot of the window: $screenshot"
echo "Quorix runs on the virtual display $DISPLAY; press Ctrl+C to end it."
wait "${virtual_display_pids[0]}"
