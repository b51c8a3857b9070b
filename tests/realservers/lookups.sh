#!/usr/bin/env bash
# Looks addresses up with the built program behind Debian's squid, which wants a user name and
# password (Basic, then Digest), in front of Debian's nginx as the registries
# (tests/support/real-servers.sh), on a virtual display, typed into as a user types. Each lookup's
# report is checked byte for byte, with the editor's one start; squid's and nginx's logs say how
# often the proxy asked for credentials and which protocol nginx spoke. The user is asked once,
# at the first lookup of a run, which crosses from http to https.
#
#   tests/realservers/lookups.sh [--root FOLDER] PROGRAM
#
# With --root, PROGRAM is that of a system installed in FOLDER (the .deb's check), run there by
# chroot. Needs root (a network namespace of its own); exits with 77, skipped, where it cannot run.
set -euo pipefail
root=/
if [ "$1" = --root ]; then
  root=$(realpath "$2")
  shift 2
fi
program=$1
[ "$root" != / ] || program=$(realpath "$program")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/checks.sh"
source "$here/../support/real-servers.sh"
source "$here/../../scripts/virtual-display.sh"
if why=$(real_servers_missing); then
  echo "SKIP: $why"
  exit 77
fi

# The work folder as this script sees it, and as the program does; the servers' outside the
# root, where squid's own user gets through.
work=$(mktemp -d "${root%/}/tmp/realservers.XXXXXX")
chmod 755 "$work"
inner=/${work#"${root%/}/"}
servers=$(mktemp -d)
chmod 755 "$servers"
quorix=
cleanup() {
  stop_quorix
  stop_virtual_display
  real_servers_stop
  rm -rf "$work" "$servers"
}
trap cleanup EXIT

real_servers_pages "$work"

# The test authority, as the system's only one: a mount namespace of Quorix's own sees it in
# place of the system's certificates.
mkdir "$work/certs"
cp "$here/../support/tls/authority.pem" "$work/certs/"
ln -s authority.pem "$work/certs/$(openssl x509 -hash -noout -in "$work/certs/authority.pem").0"
mkdir -p "$work/home" "$work/bin" "$work/runtime"
chmod 700 "$work/runtime"
# The editor's stand-in notes each file it is asked to open.
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>%s/editor-opened\n' "$inner" >"$work/bin/notepad"
chmod 755 "$work/bin/notepad"
start_virtual_display

# The program's mounts stay its own. Within a chroot (the Debian 13 environment) the root is no
# mount whose propagation could be changed, and the namespace around it keeps its mounts already.
propagation=private
unshare --mount --propagation private true 2>/dev/null || propagation=unchanged

start_quorix() {
  mkdir -p "$root/etc/ssl/certs" "$root/tmp/.X11-unix"
  # shellcheck disable=SC2016 # expanded by the inner shell
  nsenter --net="$real_folder/netns" unshare --mount --propagation "$propagation" bash -c '
    root=$1
    mount --bind "$2" "$root/etc/ssl/certs"
    if [ "$root" != / ]; then
      mount -t proc proc "$root/proc"
      mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    fi
    shift 2
    exec chroot "$root" "$@"' start "$root" "$work/certs" env -i HOME="$inner/home" \
    LANG=C.UTF-8 XDG_RUNTIME_DIR="$inner/runtime" PATH="$inner/bin:/usr/bin:/bin" \
    DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb http_proxy="$real_proxy" https_proxy="$real_proxy" \
    "$program" >"$work/quorix.out" 2>&1 &
  quorix=$!
  if ! wait_for 30 window_shows '^ Quorix $'; then
    echo "FAIL: Quorix shows its window"
    cat "$work/quorix.out"
    exit 1
  fi
  sleep 1
}
stop_quorix() {
  [ -n "$quorix" ] || return 0
  kill "$quorix" 2>/dev/null || true
  wait "$quorix" 2>/dev/null || true
  quorix=
}

look_up() { # address
  : >"$work/editor-opened"
  rm -f "$work/home/$1.txt"
  xdotool windowactivate --sync "$(window_id '^ Quorix $')" key ctrl+a BackSpace
  xdotool type "$1"
  xdotool key Return
  entered=$(date +%s.%N)
}
# The sign-in dialog and the failure report are both windows named Quorix, over the main one;
# Qt keeps a closed one, unmapped.
box_id() {
  local ids
  ids=$(xdotool search --onlyvisible --name '^Quorix$' 2>/dev/null) && echo "${ids%%$'\n'*}"
}
box_shows() { box_id >/dev/null; }
sign_in() {
  wait_for 30 box_shows || return 1
  sleep 0.5
  xdotool windowactivate --sync "$(box_id)"
  xdotool type "$RealProxyUser"
  xdotool key Tab
  xdotool type "$RealProxyPassword"
  xdotool key Return
  wait_for 10 not box_shows
}
editor_opened() { # the one file it was asked to open
  [ "$(cat "$work/editor-opened")" = "$1" ]
}
# The record of a page, as the report holds it: UTF-8 with CRLF line ends.
crlf() { sed 's/$/\r/' "$1"; }
check_report() { # what, address, record
  local report=$work/home/$2.txt
  check "$1: the report is written" wait_for 60 test -s "$report"
  [ -s "$report" ] && printf '%s: written %.2f s after Enter\n' "$1" \
    "$(echo "$(stat -c %.9Y "$report") - $entered" | bc)"
  check "$1: the report holds the record" cmp "$report" <(crlf "$3")
  check "$1: the editor is started once, for the report" \
    wait_for 10 editor_opened "$inner/home/$2.txt"
  check "$1: nobody is asked for credentials" not box_shows
}

run() { # scheme
  local scheme=$1 name
  name=${scheme^}
  real_servers_start "$servers/$scheme" "$scheme" "${real_pages[@]}"
  start_quorix

  look_up 193.0.0.1
  check "$name, the first lookup: the user is asked for credentials" sign_in
  check_report "$name, the first lookup (http, then https after the registry's redirect)" \
    193.0.0.1 "$here/ripe.txt"
  check "$name, the first lookup: squid asked for credentials twice, at the start of each scheme" \
    squid_refused_exactly 2

  local what address record
  while IFS='|' read -r -u 3 what address record; do
    look_up "$address"
    check_report "$name, $what" "$address" "$here/../$record.txt"
  done 3<<'EOF'
a later lookup, a Latin-1 page|202.1.1.1|windows/reports/apnic
an ISO-8859-15 page|193.0.0.5|windows/reports/legacy
ARIN|128.0.0.1|windows/reports/arin
a page of 8.7 MB, packed by nginx|193.0.0.7|realservers/ripe
EOF

  # A page the registry does not have: the failure report, then the window is ready again.
  look_up 193.0.0.99
  check "$name, a page the registry lacks: the failure report" wait_for 30 box_shows
  xdotool windowactivate --sync "$(box_id)" key Return
  check "$name, a page the registry lacks: no report" not test -e "$work/home/193.0.0.99.txt"
  wait_for 10 not box_shows
  # The registry itself asks for the proxy's credentials: it gets none, and nobody is asked.
  look_up 193.0.0.40
  check "$name, a registry that asks for the proxy's credentials: the failure report" \
    wait_for 30 box_shows
  xdotool windowactivate --sync "$(box_id)" key Return
  wait_for 10 not box_shows
  check "$name, a registry that asks for the proxy's credentials: no report" \
    not test -e "$work/home/193.0.0.40.txt"
  look_up 193.0.0.1
  check_report "$name, after a failure" 193.0.0.1 "$here/ripe.txt"
  stop_quorix

  real_servers_logs_check "$name"
  check "$name: nginx packed the large page" \
    grep -q '^https HTTP/1.1 200 /perl/whois?.*193\.0\.0\.7 http/1.1 [0-9]' "$real_folder/nginx.log"
  if ((failed)); then
    echo "-- Quorix's output:"
    cat "$work/quorix.out"
  fi
  real_servers_stop
}

run basic
run digest
summary
