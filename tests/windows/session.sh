# What the tests of the Windows program share: a fresh Wine prefix on the project's virtual
# display, PASS/FAIL checks, the registry stand-in as the prefix's proxy and its https
# counterparts, a root of drive C that refuses files as Windows' does, and Quorix's window driven
# as a user drives it. Sourced by e2e.sh and msi.sh, which set `shots` to the folder for
# screenshots and `test_server` to the stand-in (a program of this machine).

here=$(realpath "$(dirname "${BASH_SOURCE[0]}")")
tls=$here/../support/tls
source "$here/../../scripts/virtual-display.sh"
source "$here/../support/checks.sh"

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINELOADER=/usr/lib/wine/wine64
# Shortcuts that a test installs stay in the prefix, out of the desktop's own menu.
export WINEDLLOVERRIDES=winemenubuilder.exe=d
wine=(/usr/lib/wine/wine64)
pids=()
cleanup() {
  chattr -i "$WINEPREFIX/drive_c" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  stop_virtual_display
  ((${#pids[@]})) && kill "${pids[@]}" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}

# The display comes first: Wine's desktop process starts with the prefix and keeps its display.
# The prefix is made without the offer to install Mono and Gecko, which nothing here needs.
start_session() {
  start_virtual_display
  trap cleanup EXIT
  WINEDLLOVERRIDES="$WINEDLLOVERRIDES;mscoree,mshtml=" "${wine[@]}" wineboot -i \
    >"$work/wineboot.log" 2>&1
  wineserver -w
  documents=$("${wine[@]}" winepath -u "$("${wine[@]}" cmd /c 'echo %USERPROFILE%' | tr -d '\r')")/Documents
  root_accepts
}

# Wine lets anyone create files at the root of drive C. Windows, since Vista, lets only elevated
# programs do so; Quorix's reports then go to the user's Documents folder.
root_refuses() {
  chattr +i "$WINEPREFIX/drive_c"
  reports=$documents
}
root_accepts() {
  chattr -i "$WINEPREFIX/drive_c"
  reports=$WINEPREFIX/drive_c
}

# Makes the prefix trust the authority of the https stand-ins' certificates, as a company makes
# its machines trust its own authority.
trust_test_authority() { # the Windows tool that adds it
  "${wine[@]}" "$1" "$("${wine[@]}" winepath -w "$tls/authority.pem")"
}

# Starts an https registry stand-in with the certificate NAME of tests/support/tls and the routes
# given; `port_of NAME` then tells its port.
start_tls_server() {
  local name=$1
  shift
  "$test_server" --tls "$tls/$name.pem" "$tls/server.key" "$@" >"$work/$name.out" &
  pids+=($!)
  wait_for 10 grep -q '^https://' "$work/$name.out"
}
port_of() { sed 's|.*:||' "$work/$1.out"; }

# Starts the registry stand-in with the routes given, as the proxy of the prefix's Internet
# settings.
start_test_server() {
  "$test_server" "$@" >"$work/server.out" &
  pids+=($!)
  wait_for 10 grep -q '^http://' "$work/server.out"
  use_proxy "$(sed 's|^http://||' "$work/server.out")"
}

# Sets the proxy (host:port) of the prefix's Internet settings, where Qt on Windows takes it from
# (through WinHTTP).
use_proxy() {
  local proxy=$1 settings
  le32() { printf '%02x%02x%02x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
  settings=$(le32 0x46)$(le32 1)$(le32 3)$(le32 ${#proxy})$(printf %s "$proxy" | od -An -tx1 | tr -d ' \n')
  settings+=$(le32 0)$(le32 0)$(printf '0%.0s' {1..64})
  "${wine[@]}" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections' \
    /v DefaultConnectionSettings /t REG_BINARY /d "$settings" /f >"$work/reg.log" 2>&1
}

shoot() { import -window root "$shots/$1.png"; }

# Runs Quorix with the Wine command given and waits for its window, whose id is then in
# `window`. Wine's server keeps a program's output open after it ends: it goes to files.
start_quorix() {
  local started shown
  # Wine takes an ended program's window down a moment later: a start must not take an earlier
  # start's window for its own.
  wait_for 30 not window_shows '^ Quorix $' || { echo "FAIL: an earlier Quorix window stays"; exit 1; }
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

report_of() { echo "$reports/$1.txt"; }

# A lookup's report and notepad showing it. The report holds the record of the file given
# (UTF-8) with CRLF line ends, in windows-1252. $1 names the case.
check_report() {
  local what=$1 address=$2 record=$3 report windows_path notepad
  report=$(report_of "$address")
  windows_path=$("${wine[@]}" winepath -w "$report" 2>/dev/null)
  check "$what: the report is written to $windows_path" wait_for 30 test -s "$report"
  check "$what: the report holds the record in windows-1252" \
    cmp "$report" <(sed 's/$/\r/' "$record" | iconv -f UTF-8 -t WINDOWS-1252)
  check "$what: notepad opens the report" wait_for 30 window_shows "${address//./\\.}\\.txt"
  check "$what: notepad is started on $windows_path" \
    grep -qziF "$windows_path" /proc/"$(pgrep -f 'notepad\.exe' | tail -1)"/cmdline
  sleep 1
  notepad=$(window_id "${address//./\\.}\\.txt") || return 0
  shoot "notepad-${address// /_}$([ "$reports" = "$documents" ] && echo -documents)"
  xdotool windowactivate --sync "$notepad" key alt+F4
}
