#!/usr/bin/env bash
# Measures how long the Windows program takes under Wine from its start to its window showing,
# next to a fair baseline: the same window, the same controls, look and build, without any of
# Quorix's lookup code (tests/windows/barewindow.cpp), stripped and in a copy of the program's
# folder. The two take turns in one fresh prefix on a virtual display: each one's first start
# with nothing in the page cache, as after a reboot (as root), then the median of the starts
# after it. Prints the size of the zip and of the program folder too.
#
#   scripts/windows-startup.sh [--trace FOLDER] [PROGRAM_FOLDER] [STARTS]
#
# PROGRAM_FOLDER defaults to what packaging/windows-build.sh packs (build/windows/package/NAME,
# with NAME.zip in build/windows), STARTS to 11 of each: the first, then ten for the median.
# --trace also starts each once more with Wine's trace of loaded DLLs, timed
# (WINEDEBUG=+timestamp,+loaddll), into FOLDER/quorix.trace and FOLDER/bare.trace, each ending
# with the time its window showed.
set -euo pipefail
cd "$(dirname "$0")/.."
source packaging/lib/on-debian13.sh
scripts/setup.sh wine wine64 xvfb openbox xdotool x11-utils imagemagick bc binutils-mingw-w64-x86-64
traces=
[ "${1:-}" = --trace ] && { mkdir -p "$2"; traces=$(realpath "$2"); shift 2; }
program=$(realpath "${1:-$(ls -d build/windows/package/quorix-*-win64 | head -1)}")
starts=${2:-11}
build=$(dirname "$(dirname "$program")")
zip=$build/$(basename "$program").zip
[ -f "$zip" ] && echo "zip: $(stat -c %s "$zip") bytes ($(du -h "$zip" | cut -f1))"
echo "program folder: $(du -sb "$program" | cut -f1) bytes"

QUORIX_WINDOWS_QT=$(packaging/windows-qt.sh)
export QUORIX_WINDOWS_QT
cmake --build --preset windows --target quorix_bare_window >&2
source tests/windows/session.sh
bare=$work/bare
cp -r "$program" "$bare"
rm "$bare/quorix.exe"
x86_64-w64-mingw32-strip --strip-unneeded -o "$bare/quorix_bare_window.exe" \
  build/windows/tests/windows/quorix_bare_window.exe

# Mapped on screen, polled every 20 ms: the tests' wait_for looks five times a second.
visible() { xdotool search --onlyvisible --name '^ Quorix $' >/dev/null 2>&1; }
# Starts the program given (its error output to $2) and sets `took` to the seconds until its
# window shows and `cpu` to its processor seconds by then; then ends it by its process id (Wine's
# program is the process started) and waits for its window to go.
time_start() {
  local started pid deadline=$((SECONDS + 60)) shown
  started=$(date +%s.%N)
  "${wine[@]}" "$1" >/dev/null 2>"${2:-/dev/null}" &
  pid=$!
  until visible; do
    ((SECONDS < deadline)) || { echo "the window did not show" >&2; exit 1; }
    sleep 0.02
  done
  shown=$(date +%s.%N)
  # The processor time it took meanwhile, less shaken than the wall time by other work.
  cpu=$(awk -v tick="$(getconf CLK_TCK)" '{ print ($14 + $15) / tick }' "/proc/$pid/stat")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  # Wine takes the window down a moment after the program: the next start must not find it.
  wait_for 30 not visible || { echo "the window stayed after the program" >&2; exit 1; }
  took=$(echo "$shown - $started" | bc)
}
cold() { # as after a reboot, where this may
  if [ -w /proc/sys/vm/drop_caches ]; then
    sync
    echo 3 >/proc/sys/vm/drop_caches
  fi
}

measure() { # quorix or baseline: one start, timed
  local -n times=$1 cpus=$1_cpu
  if [ "$1" = quorix ]; then
    time_start "$program/quorix.exe"
  else
    time_start "$bare/quorix_bare_window.exe"
  fi
  times+=("$took")
  cpus+=("$cpu")
}

start_session
# Wine's server stays between the starts, as a Windows session does.
wineserver -w
wineserver -p
# The first program in a fresh prefix sets up what Wine keeps there (fonts...): a start of neither.
time_start "$bare/quorix_bare_window.exe"
quorix=() baseline=() quorix_cpu=() baseline_cpu=()
# Each goes first every other round; both first starts are cold.
for run in $(seq "$starts"); do
  order=(quorix baseline)
  ((run % 2)) || order=(baseline quorix)
  for which in "${order[@]}"; do
    if ((run == 1)); then cold; fi
    measure "$which"
  done
done
if [ -n "$traces" ]; then
  export WINEDEBUG=+timestamp,+loaddll
  for which in quorix bare; do
    exe=$program/quorix.exe
    [ "$which" = bare ] && exe=$bare/quorix_bare_window.exe
    time_start "$exe" "$traces/$which.trace"
    echo "window shown after $took s" >>"$traces/$which.trace"
  done
fi
median() { sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] }'; }
report() { # name, which
  local -n times=$2 cpus=$2_cpu
  printf '%s: first start %.2f s (processor %.2f s)' "$1" "${times[0]}" "${cpus[0]}"
  if ((starts > 1)); then
    printf ', later starts median %s s (processor %s s; all:' \
      "$(printf '%s\n' "${times[@]:1}" | median)" "$(printf '%s\n' "${cpus[@]:1}" | median)"
    printf ' %.2f' $(printf '%s\n' "${times[@]:1}" | sort -n)
    printf ')'
  fi
  echo
}
report quorix.exe quorix
report "bare window" baseline
# Each later start against the baseline's of the same round, which ran beside it: steadier than
# the medians where other work shares the machine.
if ((starts > 1)); then
  echo "quorix.exe later than the bare window, by round: median $(
    for run in $(seq 1 $((starts - 1))); do echo "${quorix[run]} - ${baseline[run]}" | bc; done |
      median) s"
fi
