#!/usr/bin/env bash
# Cross-builds the Windows program, zips it with everything it needs to run and packs its
# installer (packaging/windows-build.sh), then tests them: every test suite under Wine, the zip's
# bill of materials, whole lookups in the real window (through the registry stand-in, then behind
# Debian's squid in front of Debian's nginx), the window in each Windows look, then the
# installers. The first run also builds Qt for Windows (a quarter of an hour); later runs reuse it
# from the cache.
#
#   packaging/windows.sh [--suites]     with --suites, only the test suites under Wine
set -euo pipefail
cd "$(dirname "$0")/.."
source packaging/lib/on-debian13.sh

scripts/setup.sh wine wine64 xvfb openbox xdotool x11-utils xclip imagemagick bc python3-pefile e2fsprogs \
  squid nginx iproute2 osslsigncode openssl wixl softhsm2 libengine-pkcs11-openssl
suites_only=false
[ "${1:-}" = --suites ] && suites_only=true
$suites_only || program=$(packaging/windows-build.sh)
# The tests' registry stand-ins run on this machine, so that Wine's TLS is only ever the client.
cmake --preset release >/dev/null
cmake --build --preset release --target quorix_test_server -j"$(nproc)"
test_server=$PWD/build/release/tests/support/quorix_test_server
# The test suites, which the packing leaves out.
QUORIX_WINDOWS_QT=$(packaging/windows-qt.sh)
export QUORIX_WINDOWS_QT
cmake --preset windows -DQUORIX_HOST_TEST_SERVER="$test_server" >/dev/null
cmake --build --preset windows

# Wine's first start in a prefix sets the prefix up; do that before the tests are timed.
export WINEPREFIX=$PWD/build/windows/wineprefix WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml=" /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
ctest --preset windows
$suites_only && exit 0

name=$(basename "$program")
zip=build/windows/$name.zip
msi=build/windows/$name.msi
user_msi=build/windows/$name-user.msi
# The zip's bill of materials against what the zip holds.
tests/windows/sbom.py "$zip"

# The test runs the program as the zip unpacks it.
unpacked=build/windows/unpacked
rm -rf "$unpacked"
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "../$name.zip")
shots=build/windows/screenshots
trust_tool=build/windows/tests/windows/quorix_trust_authority.exe
hold_tool=build/windows/tests/windows/quorix_hold_file.exe
tests/windows/e2e.sh "$unpacked/$name" "$test_server" "$trust_tool" "$hold_tool" "$shots"
tests/windows/realservers.sh "$unpacked/$name" "$trust_tool" "$shots"
tests/windows/styles.sh "$unpacked/$name" "$shots/styles"
tests/windows/msi.sh "$msi" "$user_msi" "$program" "$test_server" "$trust_tool" "$shots"
echo "Screenshots of the Windows program under Wine: $shots"
