#!/usr/bin/env bash
# Prints the folder of Debian's source package of the Qt that packaging/windows-qt.sh builds
# (qt6-base at the version of Debian 13's Qt tools), as windows-qt.sh leaves it: the package's
# files in download/ (.dsc, .orig.tar.xz, .debian.tar.xz) and the source they unpack to, with
# Debian's patches, in pristine/. Fetches them from Debian's mirror when they are not there.
#
#   [QUORIX_QT_SOURCE=FOLDER] packaging/lib/qt-source.sh
#
# Given a folder holding the package's files, as a release carries them, it takes them from there
# instead, checked by dpkg-source against the .dsc; they must be of the version of Debian 13's Qt
# tools, which the cross build runs. The folder may be anywhere: scripts/debian13.sh binds it.
set -euo pipefail
cd "$(dirname "$0")/../.."
source packaging/lib/on-debian13.sh
given=${QUORIX_QT_SOURCE:-}
scripts/setup.sh qt6-base-dev-tools dpkg-dev >&2
version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
cache=${QUORIX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorix}
work=$cache/qt-build-$version

if [ -n "$given" ]; then
  dscs=("$given"/qt6-base_*.dsc)
  if [ ! -f "${dscs[0]}" ] || ((${#dscs[@]} != 1)); then
    echo "$given holds no qt6-base_<version>.dsc, or more than one." >&2
    exit 1
  fi
  dsc=${dscs[0]}
  given_version=$(sed -n 's/^Version: //p' "$dsc")
  if [ "$given_version" != "$version" ]; then
    echo "Qt's source in $given is qt6-base $given_version, but Debian 13's Qt tools" \
      "(qt6-base-dev-tools) are $version: Qt for Windows is built with the tools of its own" \
      "version. Install qt6-base-dev-tools $given_version (snapshot.debian.org keeps it) in" \
      "the Debian 13 environment (scripts/debian13.sh), or take the release that has" \
      "qt6-base $version." >&2
    exit 1
  fi
  # The same version is the same files; a cache that holds other ones is unpacked again.
  cmp -s "$dsc" "$work/download/${dsc##*/}" || rm -f "$work/pristine.done"
fi

if [ ! -e "$work/pristine.done" ]; then
  mkdir -p "$work"
  exec 9>"$work.lock"
  flock 9
  if [ ! -e "$work/pristine.done" ]; then
    rm -rf "$work/download" "$work/pristine"
    mkdir "$work/download"
    if [ -n "$given" ]; then
      # The .dsc names the other files, with their checksums, which dpkg-source checks.
      mapfile -t files < <(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]* [0-9]* //p' "$dsc")
      cp "$dsc" "${files[@]/#/$given/}" "$work/download/"
      (cd "$work/download" && dpkg-source -x ./*.dsc ../pristine >&2)
    else
      packaging/lib/deb-src.sh >&2
      (cd "$work/download" && apt-get source -qq --download-only "qt6-base=$version" >&2 \
        && dpkg-source -x --no-check ./*.dsc ../pristine >&2)
    fi
    touch "$work/pristine.done"
  fi
fi
echo "$work"
