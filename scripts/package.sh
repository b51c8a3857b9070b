#!/usr/bin/env bash
# Builds a release of Quorix with Debian's hardening flags, packs it as a .deb in build/package,
# checks it with lintian (any error or warning fails) and prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh dpkg-dev file lintian
build=build/package

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CPPFLAGS $CXXFLAGS"
# Only the program is built here, not the tests.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" --target quorix quorix_docs -j"$(nproc)"
rm -f "$build"/quorix_*.deb
(cd "$build" && cpack >/dev/null)
deb=$(echo "$build"/quorix_*.deb)

lintian --fail-on error,warning --display-info "$deb"
echo "Package: $PWD/$deb"
