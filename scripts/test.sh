#!/usr/bin/env bash
# Builds and runs the whole test suite on Debian 12 (Qt 6.4) twice, a debug build and one with
# ASan and UBSan, and fuzzes each fuzz target for 20 seconds; then builds and runs the debug
# suites on Debian 13 (Qt 6.8), in the environment scripts/debian13.sh keeps.
#
#   scripts/test.sh [PRESET...]   only these presets' suites, here, without fuzzing
set -euo pipefail
cd "$(dirname "$0")/.."
# The real proxy and web server that the lookups in tests/realservers meet, and their display.
scripts/setup.sh squid nginx openssl iproute2 xvfb x11-utils openbox xdotool bc
# The bills of materials' validator runs on Node.js, which may come from elsewhere than Debian.
command -v npm >/dev/null || scripts/setup.sh nodejs npm
presets=("$@")
((${#presets[@]})) || presets=(debug asan)
for preset in "${presets[@]}"; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$(nproc)"
  ctest --preset "$preset"
done
if (($# == 0)); then
  scripts/fuzz.sh 20
  scripts/debian13.sh scripts/test.sh debug
fi
