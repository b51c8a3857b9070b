#!/usr/bin/env bash
# Builds a release of Quorix with Debian's hardening flags, packs it as a .deb in build/package,
# checks it with lintian (any error or warning fails) and prints the package's path.
# The same commit gives the same package, byte for byte, wherever and whenever it is built.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh dpkg-dev file lintian
build=build/package

# All of Debian's hardening flags, immediate binding too; its reproducible flags map the
# checkout, and with it the build folder, to `.` and warn on __DATE__ and __TIME__.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all reproducible=+all"
# Every time in the package is the commit's: rcc's resource times and CPack's archive members.
source packaging/lib/commit.sh
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(source_time)}
export SOURCE_DATE_EPOCH
# The package carries the modes of the folders the build makes, which mkdir takes from the umask.
umask 022
# Only the program is built here, not the tests.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" --target quorix quorix_docs -j"$(nproc)"
rm -f "$build"/quorix_*.deb
(cd "$build" && cpack >/dev/null)
deb=$(echo "$build"/quorix_*.deb)

lintian --fail-on error,warning --display-info "$deb"
echo "Package: $PWD/$deb"
