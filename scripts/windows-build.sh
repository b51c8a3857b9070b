#!/usr/bin/env bash
# Cross-builds the Windows program with MinGW-w64 and packs it: the program folder as
# `cmake --install` lays it out, stripped, in build/windows/package/quorix-<version>-win64, and
# beside build/windows/package its zip and its installers, named after the folder: .msi for all
# users, -user.msi for the current user alone. Prints the
# program folder. The same commit gives the same zip and installer, byte for byte, wherever and
# whenever they are built. The first run also builds Qt for Windows (about half an hour); later
# runs reuse it from the cache.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh g++-mingw-w64-x86-64-posix ninja-build wixl msitools zip faketime >&2
QUORIX_WINDOWS_QT=$(scripts/windows-qt.sh)
export QUORIX_WINDOWS_QT
# Every time in the zip and the installer is the commit's; rcc's resource times too.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
# The zip carries the modes of the folders the install makes, which mkdir takes from the umask.
umask 022

cmake --preset windows >/dev/null
cmake --build --preset windows --target quorix >&2

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
name=quorix-$version-win64
stage=build/windows/package
rm -rf "$stage"
cmake --install build/windows --prefix "$stage/$name" >/dev/null
# strip stamps the PE headers with SOURCE_DATE_EPOCH in place of the link's 0.
find "$stage/$name" \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
# The zip and the installer's cabinet keep the files' times.
find "$stage" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +

# Members in a fixed order, without owners or extra times; zip stores local times.
zip=build/windows/$name.zip
rm -f "$zip"
(cd "$stage" && find "$name" | LC_ALL=C sort | TZ=UTC zip -X -q -@ "../$name.zip")
echo "Built $zip ($(du -h "$zip" | cut -f1))" >&2
pack() { # the package, its scope
  scripts/windows-msi.sh "$stage/$name" "$version" "$1" "$2" >&2
  echo "Built $1 ($(du -h "$1" | cut -f1))" >&2
}
pack "build/windows/$name.msi" perMachine
pack "build/windows/$name-user.msi" perUser
echo "$stage/$name"
