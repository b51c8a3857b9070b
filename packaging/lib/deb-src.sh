#!/usr/bin/env bash
# Lets apt fetch Debian's source packages: adds deb-src lines mirroring the system's deb lines,
# through sudo when not run as root, where apt cannot find qt6-base's source yet. The deb lines
# may be in the deb822 format (Debian 12's installer) or the one-line one (mmdebstrap's).
set -euo pipefail
apt-get source --print-uris qt6-base >/dev/null 2>&1 && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if [ -e /etc/apt/sources.list.d/debian.sources ]; then
  sed -n '/^Types: deb$/,/^$/p' /etc/apt/sources.list.d/debian.sources \
    | sed 's/^Types: deb$/Types: deb-src/' \
    | "${sudo[@]}" tee /etc/apt/sources.list.d/quorix-deb-src.sources >/dev/null
else
  sed -n 's/^deb\([[:space:]]\)/deb-src\1/p' /etc/apt/sources.list \
    | "${sudo[@]}" tee /etc/apt/sources.list.d/quorix-deb-src.list >/dev/null
fi
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
