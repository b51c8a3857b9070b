#!/usr/bin/env bash
# Builds Quorix and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  scripts/setup.sh xvfb
  echo "No display found: Quorix runs on a virtual one (xvfb-run)."
  runner=(xvfb-run -a)
else
  scripts/setup.sh
  runner=()
fi
cmake --preset release >/dev/null
cmake --build --preset release --target quorix -j"$(nproc)"
exec "${runner[@]}" build/release/app/quorix
