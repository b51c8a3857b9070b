#!/usr/bin/env bash
# Lets apt fetch Debian's source packages: adds deb-src lines mirroring the system's deb lines,
# through sudo when not run as root, where apt cannot find qt6-base's source yet.
set -euo pipefail
apt-get source --print-uris qt6-base >/dev/null 2>&1 && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
sed -n '/^Types: deb$/,/^$/p' /etc/apt/sources.list.d/debian.sources \
  | sed 's/^Types: deb$/Types: deb-src/' \
  | "${sudo[@]}" tee /etc/apt/sources.list.d/quorix-deb-src.sources >/dev/null
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
