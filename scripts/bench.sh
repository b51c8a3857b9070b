#!/usr/bin/env bash
# Builds a release build and times the decoding of a large page in legacy encodings next to UTF-8,
# and its extraction next to sed on the same page; then measures whole lookups in the window:
# their times next to a small page's, peak memory and the longest stretches without events; last,
# a page that never ends, up to the page limit.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target bench_decoding bench_extraction bench_lookup -j"$(nproc)"
build/release/tests/bench/bench_decoding -median 9
build/release/tests/bench/bench_extraction -median 9 "$@"
for page in benchmark limit endless; do
  QT_QPA_PLATFORM=offscreen build/release/tests/bench/bench_lookup "$page"
done
