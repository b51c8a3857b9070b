#!/usr/bin/env bash
# Builds and runs the whole test suite twice: a debug build, and one with ASan and UBSan;
# then fuzzes each fuzz target for 20 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for preset in debug asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$(nproc)"
  ctest --preset "$preset"
done
scripts/fuzz.sh 20
