#!/usr/bin/env bash
# Starts the https registry stand-ins of the tests in the background, one per certificate in
# tls/, each a test server of this machine (Linux, so that Wine's TLS is only ever the client),
# and writes a "NAME PORT" line for each into FOLDER/ports; or stops them. Each notes the requests
# it gets in FOLDER/NAME.requests.
#
#   tls-servers.sh start FOLDER TEST_SERVER
#   tls-servers.sh stop FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
folder=$2
query='/perl/whois?form_type=simple&full_query_string=&searchtext='

stop() {
  for pid in "$folder"/*.pid; do
    [ -e "$pid" ] && kill "$(cat "$pid")" 2>/dev/null || true
  done
  rm -rf "$folder"
}

start() {
  local server=$1
  stop
  mkdir -p "$folder"
  gzip -9nc "$here/../pages/ripe.html" >"$folder/ripe.html.gz"
  for name in registries other-host expired untrusted; do
    "$server" --tls "$here/tls/$name.pem" "$here/tls/server.key" --requests "$folder/$name.requests" \
      "/gzipped=gzip:$folder/ripe.html.gz" \
      "/closes=close" \
      "/asks-for-proxy-credentials=407:Basic realm=\"Office\"" \
      "/asks-for-ntlm=407:NTLM" \
      "/to-https=redirect:${query}193.0.0.1" \
      "193.0.0.1=$here/../pages/ripe.html" \
      "/to-http=redirect:http://www.ripe.net${query}193.0.0.1" \
      >"$folder/$name.url" 2>"$folder/$name.log" &
    echo $! >"$folder/$name.pid"
  done
  for name in registries other-host expired untrusted; do
    for _ in $(seq 100); do
      [ -s "$folder/$name.url" ] && break
      sleep 0.1
    done
    url=$(cat "$folder/$name.url")
    [ -n "$url" ] || { echo "The $name server did not start: $(cat "$folder/$name.log")" >&2; exit 1; }
    echo "$name ${url##*:}" >>"$folder/ports"
  done
}

case $1 in
start) start "$3" ;;
stop) stop ;;
esac
