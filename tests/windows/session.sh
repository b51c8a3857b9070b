# What the tests of the Windows program share: a fresh Wine prefix on the project's virtual
# display, PASS/FAIL checks, the registry stand-in as the prefix's proxy, and Quorix's window
# driven as a user drives it. Sourced by e2e.sh and msi.sh, which set `shots` to the folder for
# screenshots.

here=$(realpath "$(dirname "${BASH_SOURCE[0]}")")
source "$here/../../scripts/virtual-display.sh"

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINELOADER=/usr/lib/wine/wine64
# Shortcuts that a test installs stay in the prefix, out of the desktop's own menu.
export WINEDLLOVERRIDES=winemenubuilder.exe=d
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
# The last line, and the exit status: whether all passed.
summary() {
  echo "$passed passed, $failed failed"
  ((failed == 0))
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
# The prefix is made without the offer to install Mono and Gecko, which nothing here needs.
start_session() {
  start_virtual_display
  trap cleanup EXIT
  WINEDLLOVERRIDES="$WINEDLLOVERRIDES;mscoree,mshtml=" "${wine[@]}" wineboot -i \
    >"$work/wineboot.log" 2>&1
  wineserver -w
}

# Starts the registry stand-in given with its routes, as the proxy of the prefix's Internet
# settings, where Qt on Windows takes it from (through WinHTTP).
start_test_server() {
  "$@" >"$work/server.out" &
  pids+=($!)
  wait_for 10 grep -q '^http://' "$work/server.out"
  local proxy settings
  proxy=$(sed 's|^http://||' "$work/server.out")
  le32() { printf '%02x%02x%02x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
  settings=$(le32 0x46)$(le32 1)$(le32 3)$(le32 ${#proxy})$(printf %s "$proxy" | od -An -tx1 | tr -d ' \n')
  settings+=$(le32 0)$(le32 0)$(printf '0%.0s' {1..64})
  "${wine[@]}" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections' \
    /v DefaultConnectionSettings /t REG_BINARY /d "$settings" /f >"$work/reg.log" 2>&1
}

# The first window whose title matches, if any.
window_id() {
  local ids
  ids=$(xdotool search --name "$1" 2>/dev/null) && echo "${ids%%$'\n'*}"
}
window_shows() { window_id "$1" >/dev/null; }
shoot() { import -window root "$shots/$1.png"; }

# Runs Quorix with the Wine command given and waits for its window, whose id is then in
# `window`. Wine's server keeps a program's output open after it ends: it goes to files.
start_quorix() {
  local started shown
  started=$(date +%s.%N)
  "${wine[@]}" "$@" >"$work/quorix.out" 2>"$work/quorix.err" &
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
  window=$(window_id '^ Quorix $')
}

# Like a user: brings the window to the front, clicks into the address box (its place in the
# window), types the address and presses Enter.
look_up() {
  xdotool windowactivate --sync "$window"
  xdotool mousemove --window "$window" 130 34 click --repeat 3 1
  xdotool key ctrl+a BackSpace
  xdotool type "$1"
  xdotool key Return
}

report_of() { echo "$WINEPREFIX/drive_c/$1.txt"; }

# A lookup's report and notepad showing it. The report holds the record of the file given
# (UTF-8) with CRLF line ends, in windows-1252. $1 names the case.
check_report() {
  local what=$1 address=$2 record=$3 report notepad
  report=$(report_of "$address")
  check "$what: the report is written to c:\\$address.txt" wait_for 30 test -s "$report"
  check "$what: the report holds the record in windows-1252" \
    cmp "$report" <(sed 's/$/\r/' "$record" | iconv -f UTF-8 -t WINDOWS-1252)
  check "$what: notepad opens the report" wait_for 30 window_shows "${address//./\\.}\\.txt"
  sleep 1
  notepad=$(window_id "${address//./\\.}\\.txt") || return 0
  shoot "notepad-${address// /_}"
  xdotool windowactivate --sync "$notepad" key alt+F4
}
