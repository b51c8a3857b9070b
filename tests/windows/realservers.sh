#!/usr/bin/env bash
# The Windows program under Wine behind Debian's squid, which wants a user name and password
# (Basic, then Digest), in front of Debian's nginx as the registries
# (tests/support/real-servers.sh), squid being the proxy of the prefix's Internet settings. The
# user is asked once, at the first lookup, which crosses from http to https; later lookups ask
# nothing. Each report is checked in windows-1252, with notepad showing it; squid's and nginx's
# logs say how often the proxy asked for credentials and which protocol nginx spoke.
#
#   tests/windows/realservers.sh PROGRAM_FOLDER TRUST_TOOL SCREENSHOT_FOLDER
#
# Needs root (a network namespace of its own); says so and succeeds where it cannot run.
set -euo pipefail
program=$(realpath "$1")
trust_tool=$(realpath "$2")
mkdir -p "$3"
shots=$(realpath "$3")
source "$(dirname "$0")/session.sh"
source "$here/../support/real-servers.sh"
if why=$(real_servers_missing); then
  echo "SKIP: the Windows program behind squid and nginx: $why"
  exit 0
fi
start_session
trap 'real_servers_stop; cleanup' EXIT
# squid reads and writes in the work folder as its own user.
chmod 755 "$work"
trust_test_authority "$trust_tool"
use_proxy 127.0.0.1:3128
real_servers_pages "$work"
wine_outside=("${wine[@]}")

run() { # scheme
  local scheme=$1 name=${1^}
  real_servers_start "$work/$scheme" "$scheme" "${real_pages[@]}"
  # Quorix, and so its sockets, in the servers' network namespace.
  wine=(nsenter --net="$real_folder/netns" "${wine_outside[@]}")
  start_quorix "$program/quorix.exe"
  wine=("${wine_outside[@]}")

  rm -f "$(report_of 193.0.0.1)"
  look_up 193.0.0.1
  check "$name, the first lookup: the user is asked for credentials" \
    wait_for 60 window_shows '^Quorix$'
  sleep 1
  shoot "realservers-$scheme-credentials"
  xdotool windowactivate --sync "$(window_id '^Quorix$')"
  xdotool type "$RealProxyUser"
  xdotool key Tab
  xdotool type "$RealProxyPassword"
  xdotool key Return
  check_report "$name, the first lookup (http, then https after the registry's redirect)" \
    193.0.0.1 "$here/reports/ripe.txt"
  check "$name, the first lookup: asked once" not window_shows '^Quorix$'
  check "$name, the first lookup: squid asked for credentials twice, at the start of each scheme" \
    squid_refused_exactly 2

  local what address record
  while IFS='|' read -r -u 3 what address record; do
    rm -f "$(report_of "$address")"
    look_up "$address"
    check_report "$name, $what" "$address" "$here/reports/$record.txt"
    check "$name, $what: nobody is asked for credentials" not window_shows '^Quorix$'
  done 3<<'EOF'
a later lookup, a Latin-1 page|202.1.1.1|apnic
a page of 8.7 MB, packed by nginx|193.0.0.7|ripe
EOF

  # The registry itself asks for the proxy's credentials: it gets none, and nobody is asked.
  rm -f "$(report_of 193.0.0.40)"
  look_up 193.0.0.40
  check "$name, a registry that asks for the proxy's credentials: the failure report" \
    wait_for 60 window_shows '^Quorix$'
  sleep 1
  shoot "realservers-$scheme-registry-asks"
  xdotool windowactivate --sync "$(window_id '^Quorix$')" key Return
  wait_for 10 not window_shows '^Quorix$'
  check "$name, a registry that asks for the proxy's credentials: no report" \
    not test -e "$(report_of 193.0.0.40)"

  xdotool windowactivate --sync "$window" key alt+F4
  wait_for 30 bash -c '! pgrep -f "quorix\.exe" >/dev/null'
  real_servers_logs_check "$name"
  real_servers_stop
}

run basic
run digest
summary
