#!/usr/bin/env bash
# Installs the build tree given as $1 into a temporary DESTDIR and checks what desktops read.
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
share=$root/usr/share
id=example.corvanne.Quorix
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for file in bin/quorix share/man/man1/quorix.1.gz share/doc/quorix/copyright \
  share/doc/quorix/changelog.gz share/icons/hicolor/scalable/apps/$id.svg; do
  [ -s "$root/usr/$file" ] || fail "$file is missing"
done
[ -x "$root/usr/bin/quorix" ] || fail "bin/quorix is not executable"

# Hints are advice, such as that two main categories show the entry in two menus.
entry=$share/applications/$id.desktop
if ! report=$(desktop-file-validate "$entry" 2>&1) || grep -qvE '^[^:]*: hint: ' <<<"$report"; then
  fail "desktop-file-validate: $report"
fi
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" >/dev/null \
  || fail "appstreamcli: $(appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml")"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for size in 16 22 24 32 48 64 128 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/$id.png
  if [ ! -f "$icon" ]; then
    fail "no ${size} px icon"
    continue
  fi
  read -r width height < <(od -An -tu1 -j16 -N8 "$icon" |
    awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
  [ "$width x $height" = "$size x $size" ] || fail "the ${size} px icon is $width x $height"
done

((failures == 0)) && echo "Installed tree is complete and valid"
exit $((failures > 0))
