#!/usr/bin/env bash
# Checks the .deb as users get it, on each Debian suite it is for: installed with apt into a clean
# Debian 12 and a clean Debian 13, the installed program looks up one address through the registry
# stand-in (as the proxy) on Qt's offscreen platform and writes the report it should; then more
# behind Debian's squid, in front of Debian's nginx, on a virtual display
# (tests/realservers/lookups.sh); then that suite's lintian checks the package.
#
#   packaging/deb-check.sh [PACKAGE.deb]     # without one, packaging/deb.sh builds it
#
# Each suite is made once by Debian's mmdebstrap (the apt variant: essential packages and apt) into
# the cache, and every check runs in a fresh copy of it, thrown away after. Downloaded packages are
# kept per suite, so a second check fetches only apt's lists and what the archive changed.
#
# A window on the offscreen platform takes no input from outside, except through Qt's own input
# plugins: the check gives Quorix Qt's evdev keyboard on a pipe and types into it the kernel's key
# events, as a keyboard would. The editor is a stand-in named notepad on the search path, which
# Quorix prefers to the desktop's; it notes the file it is asked to open.
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/support/checks.sh
if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=QUORIX_CACHE,XDG_CACHE_HOME,HOME "$0" "$@"
fi
scripts/setup.sh mmdebstrap squid nginx openssl iproute2 xvfb x11-utils imagemagick openbox xdotool >&2

if [ $# -gt 0 ]; then
  deb=$(realpath "$1")
else
  # What deb.sh says stays in sight; tee /dev/stderr would reopen, and so empty, a log file.
  deb=$(packaging/deb.sh | while IFS= read -r line; do
    echo "$line" >&2
    [[ $line != "Package: "* ]] || echo "${line#Package: }"
  done)
fi
[ -f "$deb" ] || { echo "No package: $deb" >&2; exit 1; }

# The registry stand-in runs here, outside the suites, which share this machine's network.
cmake -S . -B build/deb-check -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/deb-check --target quorix_test_server -j2 >/dev/null
test_server=$PWD/build/deb-check/tests/support/quorix_test_server
page=$PWD/tests/windows/ripe-193.0.0.1.html

cache=${QUORIX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorix}/deb-check
mkdir -p "$cache"
cache=$(realpath "$cache")
work=$(mktemp -d "$cache/run.XXXXXX")
pids=()
cleanup() {
  ((${#pids[@]})) && kill "${pids[@]}" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$test_server" --requests "$work/requests" "193.0.0.1=$page" >"$work/server.out" &
pids+=($!)
for _ in $(seq 100); do
  grep -q '^http://' "$work/server.out" && break
  sleep 0.1
done
proxy=$(cat "$work/server.out")

# The suite made once, with the packages given besides: the same recipe gives the same folder, a
# changed one a new folder. apt's lists stay, so that each check's update fetches only what changed.
base_of() { # suite, packages
  local suite=$1 recipe base
  recipe="--variant=apt --skip=cleanup/apt/lists --include=${2:-apt} $suite"
  base=$cache/$suite-$(sha256sum <<<"$recipe" | cut -c1-8)
  (
    flock 9
    if [ ! -e "$base/.made" ]; then
      rm -rf "$base"
      echo "Making $suite in $base" >&2
      # shellcheck disable=SC2086 # the recipe's words
      mmdebstrap --quiet $recipe "$base" \
        "deb http://deb.debian.org/debian $suite main" \
        "deb http://deb.debian.org/debian $suite-updates main" \
        "deb http://deb.debian.org/debian-security $suite-security main" >&2
      touch "$base/.made"
    fi
  ) 9>"$base.lock"
  echo "$base"
}

# The kernel's input events, as the evdev keyboard reads them: a time (left at zero), the type,
# the code and the value, in this machine's byte order (little-endian).
le() { # bytes, value
  local i
  for ((i = 0; i < $1; i++)); do printf '\\x%02x' $(($2 >> (8 * i) & 255)); done
}
key_event() { # type, code, value
  printf '%b' "$(le 16 0)$(le 2 "$1")$(le 2 "$2")$(le 4 "$3")"
}
declare -A key_codes=([1]=2 [2]=3 [3]=4 [4]=5 [5]=6 [6]=7 [7]=8 [8]=9 [9]=10 [0]=11 [.]=52 [Return]=28)
press() { # key names
  local key
  for key in "$@"; do
    key_event 1 "${key_codes[$key]}" 1
    key_event 0 0 0
    key_event 1 "${key_codes[$key]}" 0
    key_event 0 0 0
  done
}
type_text() {
  local i
  for ((i = 0; i < ${#1}; i++)); do press "${1:i:1}"; done
}

# The record of the page in its report: UTF-8, with CRLF line ends.
expected_report() {
  printf '%s\r\n' \
    'inetnum:      193.0.0.0 - 193.0.7.255' \
    'descr:        Zürich, Ω Networks' '' '' \
    'inetnum:      193.0.0.0 - 193.0.0.255' \
    'source:       RIPE'
}

# What runs inside a copy of the suite, as root. The program runs as a user of its own.
# shellcheck disable=SC2016 # expanded by the inner shell
inside='
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
# The copy is thrown away after: dpkg need not wait for the disk.
apt=(apt-get -qq -y -o APT::Keep-Downloaded-Packages=true -o Dpkg::Options::=--force-unsafe-io)
case $1 in
install)
  apt-get -qq update
  # What apt says goes to the log; only its errors are shown.
  if ! "${apt[@]}" install /tmp/check/quorix.deb >/tmp/check/apt.log 2>&1; then
    cat /tmp/check/apt.log
    exit 1
  fi
  dpkg-query -W -f="\${Status}\n" quorix | grep -qx "install ok installed"
  install -d -o 1000 -g 1000 -m 700 /home/user /run/user/1000
  ;;
lookup) # as a user that is no more than a number
  exec setpriv --reuid=1000 --regid=1000 --clear-groups env -i -C /home/user HOME=/home/user \
    LANG=C.UTF-8 XDG_RUNTIME_DIR=/run/user/1000 PATH=/tmp/check/bin:/usr/bin:/bin \
    http_proxy="$2" https_proxy="$2" QT_QPA_PLATFORM=offscreen \
    QT_QPA_GENERIC_PLUGINS=evdevkeyboard:/dev/input/keyboard /usr/bin/quorix
  ;;
lintian) # lintian as the suite has it today
  apt-get -qq update
  "${apt[@]}" upgrade >/dev/null
  echo "lintian $(dpkg-query -W -f="\${Version}" lintian):"
  status=0
  lintian --fail-on error,warning --display-info /tmp/check/quorix.deb >/tmp/check/lintian.out 2>&1 ||
    status=$?
  grep -v "^running with root privileges is not recommended" /tmp/check/lintian.out || true
  exit "$status"
  ;;
esac
'
in_copy() { # copy, step, arguments
  local copy=$1 lock=()
  shift
  # apt keeps one archive per suite, which it locks: checks at the same time take turns.
  [ "$1" = lookup ] || lock=(flock "$archives.lock")
  # shellcheck disable=SC2016 # expanded by the inner shell
  "${lock[@]}" unshare --mount --pid --fork --kill-child -- bash -c '
    set -e
    copy=$1 archives=$2
    shift 2
    mount -t proc proc "$copy/proc"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$copy/dev/pts"
    mount --bind "$archives" "$copy/var/cache/apt/archives"
    cp /etc/resolv.conf "$copy/etc/resolv.conf"
    exec chroot "$copy" bash -c "$@"
  ' in_copy "$copy" "$archives" "$inside" inside "$@"
}

# The program running in the copy given, by the root it sees.
quorix_in() { # copy
  local pid
  for pid in $(pgrep -x quorix); do
    [ "$(readlink "/proc/$pid/root")" = "$1" ] && echo "$pid" && return
  done
  return 1
}
# Whether the program has Qt's keyboard open, which it does once its GUI is set up.
keyboard_open() { # copy
  local pid fd
  pid=$(quorix_in "$1") || return 1
  for fd in "/proc/$pid"/fd/*; do
    [ "$(readlink "$fd")" = "$1/dev/input/keyboard" ] && return
  done
  return 1
}

# A fresh copy of the suite made with the packages given, with the package in /tmp/check.
fresh_copy() { # suite, packages
  local base
  base=$(base_of "$@")
  copy=$work/$1
  rm -rf "$copy"
  cp -a "$base" "$copy"
  install -d "$copy/tmp/check/bin"
  install -m 644 "$deb" "$copy/tmp/check/quorix.deb"
}

check_suite() { # suite, its name
  local suite=$1 name=$2 archives copy started failed_before=$failed quorix report
  started=$SECONDS
  archives=$cache/$suite-archives
  mkdir -p "$archives/partial"
  fresh_copy "$suite"
  echo "== $name: a fresh copy ($((SECONDS - started)) s)"
  check "$name: apt installs $(basename "$deb")" in_copy "$copy" install
  echo "== $name: installed ($((SECONDS - started)) s)"

  # The editor's stand-in notes what it is asked to open.
  printf '#!/bin/sh\nprintf "%%s\\n" "$@" >/tmp/editor-opened\n' >"$copy/tmp/check/bin/notepad"
  chmod 755 "$copy/tmp/check/bin/notepad"
  mkdir -p "$copy/dev/input"
  mkfifo -m 644 "$copy/dev/input/keyboard"
  # Held open for writing throughout, so that the keyboard never reads an end.
  exec 7<>"$copy/dev/input/keyboard"
  in_copy "$copy" lookup "$proxy" >"$work/$suite-quorix.out" 2>&1 &
  quorix=$!
  report=$copy/home/user/193.0.0.1.txt
  check "$name: Quorix starts with Qt's keyboard" wait_for 30 keyboard_open "$copy"
  # Keys go to the window that has the focus, which the offscreen platform gives it when it is
  # shown, moments after the keyboard opens; Qt reads the keys only once its event loop runs.
  sleep 1
  type_text 193.0.0.1 >&7
  press Return >&7
  check "$name: the lookup asks the registry stand-in" \
    wait_for 30 grep -q 'GET http://www\.ripe\.net/.*193\.0\.0\.1' "$work/requests"
  check "$name: the report is written to ~/193.0.0.1.txt" wait_for 30 test -s "$report"
  check "$name: the report holds the record" cmp "$report" <(expected_report)
  check "$name: the editor is asked to open it" \
    wait_for 10 grep -qx /home/user/193.0.0.1.txt "$copy/tmp/editor-opened"
  # Quorix is the first process of the lookup's namespace, unshare's child and the job's
  # grandchild: unshare ignores SIGTERM, and Quorix, no longer root, loses the signal that would
  # end it with unshare. Ending Quorix ends the namespace.
  pkill -KILL -P "$(pgrep -P "$quorix")" 2>/dev/null || true
  kill "$quorix" 2>/dev/null
  wait "$quorix" 2>/dev/null || true
  exec 7>&-
  if ((failed > failed_before)); then
    echo "-- Quorix's output:"
    cat "$work/$suite-quorix.out"
  fi
  : >"$work/requests"
  echo "== $name: looked up ($((SECONDS - started)) s)"
  check "$name: lookups behind squid and nginx" \
    tests/realservers/lookups.sh --root "$copy" /usr/bin/quorix
  echo "== $name: looked up behind squid and nginx ($((SECONDS - started)) s)"

  # lintian checks the package from a suite of its own, to leave the other clean.
  fresh_copy "$suite" lintian
  check "$name: lintian finds no error or warning" in_copy "$copy" lintian
  rm -rf "$copy"
  echo "== $name: $((SECONDS - started)) s in all"
}

check_suite bookworm "Debian 12"
check_suite trixie "Debian 13"
summary
