#!/usr/bin/env bash
# Installs what building and testing Quorix needs on Debian 12 or 13, where it is missing.
# With --no-recommends first, it leaves out the packages they only recommend.
set -euo pipefail
recommends=()
if [ "${1:-}" = --no-recommends ]; then
  recommends=(--no-install-recommends)
  shift
fi

missing=()
# Qt's private headers are for a test, which makes Qt's authenticators for each scheme.
for package in build-essential cmake qt6-base-dev qt6-base-private-dev desktop-file-utils appstream "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
    || missing+=("$package")
done
((${#missing[@]})) || exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing ${missing[*]}"
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${recommends[@]}" "${missing[@]}" >/dev/null
