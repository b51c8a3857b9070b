#!/usr/bin/env bash
# Prints the folder of Debian's source package of the Qt that packaging/windows-qt.sh builds
# (qt6-base at the version of Debian 13's Qt tools), as windows-qt.sh leaves it: the package's
# files in download/ (.dsc, .orig.tar.xz, .debian.tar.xz) and the source they unpack to, with
# Debian's patches, in pristine/. Fetches them when they are not there.
set -euo pipefail
cd "$(dirname "$0")/.."
source packaging/on-debian13.sh
scripts/setup.sh qt6-base-dev-tools dpkg-dev >&2
version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
cache=${QUORIX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorix}
work=$cache/qt-build-$version
if [ ! -e "$work/pristine.done" ]; then
  mkdir -p "$work"
  exec 9>"$work.lock"
  flock 9
  if [ ! -e "$work/pristine.done" ]; then
    packaging/deb-src.sh >&2
    rm -rf "$work/download" "$work/pristine"
    mkdir "$work/download"
    (cd "$work/download" && apt-get source -qq --download-only "qt6-base=$version" >&2 \
      && dpkg-source -x --no-check ./*.dsc ../pristine >&2)
    touch "$work/pristine.done"
  fi
fi
echo "$work"
