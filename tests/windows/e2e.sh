#!/usr/bin/env bash
# Tests the Windows program whole, under Wine on a virtual display: it starts and shows its
# window, a lookup through a local registry stand-in (the proxy of the prefix's Internet
# settings) writes c:\<address>.txt in the ANSI code page and opens it in notepad, and a server
# error gives the failure report and leaves the window ready for the next lookup.
#
#   tests/windows/e2e.sh PROGRAM_FOLDER TEST_SERVER SCREENSHOT_FOLDER
set -euo pipefail
program=$(realpath "$1")
test_server=$(realpath "$2")
mkdir -p "$3"
shots=$(realpath "$3")
here=$(realpath "$(dirname "$0")")

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINELOADER=/usr/lib/wine/wine64
wine=(/usr/lib/wine/wine64)
pids=()
cleanup() {
  wineserver -k 2>/dev/null || true
  stop_virtual_display
  ((${#pids[@]})) && kill "${pids[@]}" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}

passed=0
failed=0
check() { # description, then the test command
  local what=$1
  shift
  if "$@"; then
    echo "PASS: $what"
    passed=$((passed + 1))
  else
    echo "FAIL: $what"
    failed=$((failed + 1))
  fi
}

# Waits up to $1 seconds for a command to succeed.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# The display comes first: Wine's desktop process starts with the prefix and keeps its display.
source "$here/../../scripts/virtual-display.sh"
start_virtual_display
trap cleanup EXIT

# A fresh prefix, without the offer to install Mono and Gecko, which nothing here needs.
WINEDLLOVERRIDES="mscoree,mshtml=" "${wine[@]}" wineboot -i >"$work/wineboot.log" 2>&1
wineserver -w

# The registry stand-in. Its pages are UTF-8; the report must hold them in windows-1252.
"$test_server" "193.0.0.1=$here/ripe-193.0.0.1.html" "193.0.0.2=500" >"$work/server.out" &
pids+=($!)
wait_for 10 grep -q '^http://' "$work/server.out"
proxy=$(sed 's|^http://||' "$work/server.out")

# Qt on Windows takes its proxy from WinHTTP's view of the Internet settings.
le32() { printf '%02x%02x%02x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
settings=$(le32 0x46)$(le32 1)$(le32 3)$(le32 ${#proxy})$(printf %s "$proxy" | od -An -tx1 | tr -d ' \n')
settings+=$(le32 0)$(le32 0)$(printf '0%.0s' {1..64})
"${wine[@]}" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections' \
  /v DefaultConnectionSettings /t REG_BINARY /d "$settings" /f >"$work/reg.log" 2>&1

# The first window whose title matches, if any.
window_id() {
  local ids
  ids=$(xdotool search --name "$1" 2>/dev/null) && echo "${ids%%$'\n'*}"
}
window_shows() { window_id "$1" >/dev/null; }
shoot() { import -window root "$shots/$1.png"; }

# Wine's server keeps a program's output open after it ends: write it to files, not a pipe.
started=$(date +%s.%N)
"${wine[@]}" "$program/quorix.exe" >"$work/quorix.out" 2>"$work/quorix.err" &
disown # ended with the prefix's server, not by a signal that the shell would announce
if ! wait_for 60 window_shows '^ Quorix $'; then
  echo "FAIL: the window shows"
  cat "$work/quorix.err"
  exit 1
fi
shown=$(date +%s.%N)
check "the window shows" true
printf 'window shown %.1f s after the start\n' "$(echo "$shown - $started" | bc)"
sleep 1
shoot window
window=$(window_id '^ Quorix $')

# Like a user: brings the window to the front, clicks into the address box (its place in the
# window), types the address and presses Enter.
look_up() {
  xdotool windowactivate --sync "$window"
  xdotool mousemove --window "$window" 130 34 click --repeat 3 1
  xdotool key ctrl+a BackSpace
  xdotool type "$1"
  xdotool key Return
}
report=$WINEPREFIX/drive_c/193.0.0.1.txt
expected() {
  printf 'inetnum:      193.0.0.0 - 193.0.7.255\r\n'
  printf 'descr:        Z\xfcrich, ? Networks\r\n'
  printf '\r\n\r\n'
  printf 'inetnum:      193.0.0.0 - 193.0.0.255\r\n'
  printf 'source:       RIPE\r\n'
}

look_up 193.0.0.1
check "the report is written to c:\\193.0.0.1.txt" wait_for 30 test -s "$report"
check "the report holds the record in windows-1252" cmp "$report" <(expected)
check "notepad opens the report" wait_for 30 window_shows '193\.0\.0\.1'
sleep 1
shoot notepad
notepad=$(window_id '193\.0\.0\.1')
[ -n "$notepad" ] && xdotool windowclose "$notepad" 2>/dev/null || true

look_up 193.0.0.2
check "a server error gives the failure report" wait_for 30 window_shows '^Quorix$'
sleep 1
shoot failure
xdotool windowactivate --sync "$(window_id '^Quorix$')" key Return
check "the failure report closes" wait_for 10 bash -c "! xdotool search --name '^Quorix\$' >/dev/null"

sleep 1
shoot ready
rm -f "$report"
look_up 193.0.0.1
check "after the failure the window looks up again" wait_for 30 test -s "$report"
shoot again

echo "$passed passed, $failed failed"
((failed == 0))
