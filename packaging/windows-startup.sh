#!/usr/bin/env bash
# Measures how long the Windows program takes under Wine from its start to its window showing, in
# a fresh prefix on a virtual display: the first start, with nothing in the page cache as after a
# reboot (as root), then the median of the starts after it. Prints the size of its zip and of its
# folder too. With --bare it starts, in place of quorix.exe, a window with nothing of Quorix in it,
# built the same way and put in a copy of the folder: Qt's own share of the start.
#
#   packaging/windows-startup.sh [--bare] [PROGRAM_FOLDER] [STARTS]
#
# PROGRAM_FOLDER defaults to what packaging/windows-build.sh packs (build/windows/package/NAME,
# with NAME.zip and the bare window, tests/windows/quorix_bare_window.exe, in build/windows),
# STARTS to 11: the first, then ten for the median.
set -euo pipefail
cd "$(dirname "$0")/.."
source packaging/on-debian13.sh
scripts/setup.sh wine wine64 xvfb openbox xdotool x11-utils imagemagick bc binutils-mingw-w64-x86-64
bare=false
[ "${1:-}" = --bare ] && { bare=true; shift; }
program=$(realpath "${1:-$(ls -d build/windows/package/quorix-*-win64 | head -1)}")
starts=${2:-11}
shots=$(mktemp -d)
exe=quorix.exe
source tests/windows/session.sh

build=$(dirname "$(dirname "$program")")
zip=$build/$(basename "$program").zip
[ -f "$zip" ] && echo "zip: $(stat -c %s "$zip") bytes ($(du -h "$zip" | cut -f1))"
echo "program folder: $(du -sb "$program" | cut -f1) bytes"
if $bare; then
  exe=quorix_bare_window.exe
  cp -r "$program" "$shots/program"
  program=$shots/program
  # Stripped, as the program it stands beside.
  x86_64-w64-mingw32-strip --strip-unneeded -o "$program/$exe" "$build/tests/windows/$exe"
fi

# Polled every 20 ms: the tests' wait_for looks five times a second.
shows() {
  local deadline=$((SECONDS + 60))
  until window_shows '^ Quorix $'; do
    ((SECONDS < deadline)) || return 1
    sleep 0.02
  done
}

start_session
# Wine's server stays between the starts, as a Windows session does.
wineserver -w
wineserver -p
times=()
for run in $(seq "$starts"); do
  if ((run == 1)) && [ -w /proc/sys/vm/drop_caches ]; then
    sync
    echo 3 >/proc/sys/vm/drop_caches
  fi
  started=$(date +%s.%N)
  "${wine[@]}" "$program/$exe" >/dev/null 2>&1 &
  disown
  shows || { echo "the window did not show" >&2; exit 1; }
  times+=("$(echo "$(date +%s.%N) - $started" | bc)")
  # Ended, not closed: a close sent by keys could reach the next start's window instead.
  pkill -f "${exe//./\\.}"
  # Wine takes the window down a moment after the program: the next start must not find it.
  wait_for 30 not window_shows '^ Quorix $' || { echo "the window stayed after the program" >&2; exit 1; }
done
rm -rf "$shots"
printf 'first start: %.2f s\n' "${times[0]}"
if ((starts > 1)); then
  printf '%s\n' "${times[@]:1}" | sort -n |
    awk '{ t[NR] = $1 } END { printf "later starts: median %.2f s (of %d)\n", t[int((NR + 1) / 2)], NR }'
fi
