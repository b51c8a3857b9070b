#!/usr/bin/env bash
# Cross-builds the Windows program, zips it with everything it needs to run, packs its installer,
# and tests them under Wine: every test suite, whole lookups in the real window, then the installer.
# The first run also builds Qt for Windows (about half an hour); later runs reuse it from the
# cache.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh g++-mingw-w64-x86-64-posix ninja-build wixl msitools wine wine64 xvfb openbox \
  xdotool x11-utils xclip imagemagick bc
QUORIX_WINDOWS_QT=$(scripts/windows-qt.sh)
export QUORIX_WINDOWS_QT

# The tests' registry stand-ins run on this machine, so that Wine's TLS is only ever the client.
cmake --preset release >/dev/null
cmake --build --preset release --target quorix_test_server -j"$(nproc)"
test_server=$PWD/build/release/tests/support/quorix_test_server

cmake --preset windows -DQUORIX_HOST_TEST_SERVER="$test_server" >/dev/null
cmake --build --preset windows

# The program folder, stripped, its zip and its installer.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
name=quorix-$version-win64
stage=build/windows/package
rm -rf "$stage"
cmake --install build/windows --prefix "$stage/$name" >/dev/null
find "$stage/$name" \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
(cd "$stage" && cmake -E tar cf "../$name.zip" --format=zip "$name")
zip=build/windows/$name.zip
echo "Built $zip ($(du -h "$zip" | cut -f1))"
msi=build/windows/$name.msi
scripts/windows-msi.sh "$stage/$name" "$version" "$msi"
echo "Built $msi ($(du -h "$msi" | cut -f1))"

# Wine's first start in a prefix sets the prefix up; do that before the tests are timed.
export WINEPREFIX=$PWD/build/windows/wineprefix WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml=" /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
ctest --preset windows

# The test runs the program as the zip unpacks it.
unpacked=build/windows/unpacked
rm -rf "$unpacked"
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "../$name.zip")
shots=build/windows/screenshots
trust_tool=build/windows/tests/windows/quorix_trust_authority.exe
tests/windows/e2e.sh "$unpacked/$name" "$test_server" "$trust_tool" "$shots"
tests/windows/msi.sh "$msi" "$stage/$name" "$test_server" "$trust_tool" "$shots"
echo "Screenshots of the Windows program under Wine: $shots"
