#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan, UBSan) and runs each for the given number of
# seconds (default 60). Fails on a crash, a leak or a time-out, and keeps the input that
# failed in build/fuzz/runs/failures/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/setup.sh clang libclang-rt-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"

targets=build/fuzz/tests/fuzz
runs=build/fuzz/runs
mkdir -p "$runs/failures" "$runs/seeds/lookuprequest"
i=0
while IFS= read -r address; do
  printf '%s' "$address" >"$runs/seeds/lookuprequest/$((i++))"
done <tests/fuzz/addresses.txt
declare -A seeds=([lookuprequest]="$runs/seeds/lookuprequest" [extraction]=tests/pages)

export UBSAN_OPTIONS=print_stacktrace=1
names=(lookuprequest extraction)
for name in "${names[@]}"; do
  corpus=$runs/corpus/$name
  log=$runs/$name.log
  mkdir -p "$corpus"
  echo "fuzz_$name: $seconds s"
  if ! "$targets/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$runs/failures/$name-" \
    "$corpus" "${seeds[$name]}" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz_$name failed; its input is in $runs/failures/ (log: $log)" >&2
    exit 1
  fi
  runs_done=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz_$name: $runs_done runs in $seconds s, clean"
done
echo "fuzz: ${#names[@]} passed, 0 failed"
