#!/usr/bin/env bash
# Builds a release build and times the extraction of a large page, next to sed on the same page.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target bench_extraction -j"$(nproc)"
build/release/tests/bench/bench_extraction -median 9 "$@"
