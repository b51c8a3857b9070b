#!/usr/bin/env bash
# Cross-builds the Windows program with MinGW-w64 and packs it: the program folder as
# `cmake --install` lays it out, stripped, with the licences, notice and bill of materials of what
# it ships (packaging/windows-notices.py), in build/windows/package/quorix-<version>-win64, and
# beside build/windows/package its zip and its installers, named after the folder: .msi for all
# users, -user.msi for the current user alone. Prints the
# program folder. The same commit gives the same zip and installer, byte for byte, wherever and
# whenever they are built. The first run also builds Qt for Windows (about half an hour); later
# runs reuse it from the cache.
set -euo pipefail
cd "$(dirname "$0")/.."
source packaging/on-debian13.sh

scripts/setup.sh git g++-mingw-w64-x86-64-posix ninja-build wixl msitools zip faketime >&2
QUORIX_WINDOWS_QT=$(packaging/windows-qt.sh)
export QUORIX_WINDOWS_QT
qt_source=$(packaging/qt-source.sh)
# Every time in the zip and the installer is the commit's; rcc's resource times too.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
# The zip carries the modes of the folders the install makes, which mkdir takes from the umask.
umask 022

# Qt's folders stay in CMake's cache: another Qt (a new patch, a security upload) configures afresh.
fresh=()
grep -qsF "Qt6Core_DIR:PATH=$QUORIX_WINDOWS_QT/" build/windows/CMakeCache.txt || fresh=(--fresh)
cmake --preset windows "${fresh[@]}" >/dev/null
cmake --build --preset windows --target quorix >&2

cached() { sed -n "s/^$1:[A-Z]*=//p" build/windows/CMakeCache.txt; }
version=$(cached CMAKE_PROJECT_VERSION)
name=quorix-$version-win64
stage=build/windows/package
rm -rf "$stage"
cmake --install build/windows --prefix "$stage/$name" >/dev/null
# strip stamps the PE headers with SOURCE_DATE_EPOCH in place of the link's 0.
find "$stage/$name" \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
# The bill of materials has the checksums of the files as they ship, so it comes last.
commit=$(git rev-parse HEAD)
git diff --quiet HEAD || commit+="-modified"
packaging/windows-notices.py "$stage/$name" --version "$version" --commit "$commit" \
  --homepage "$(cached CMAKE_PROJECT_HOMEPAGE_URL)" \
  --mingw-runtime build/windows/mingw-runtime.tsv --qt-prefix "$QUORIX_WINDOWS_QT" \
  --qt-source "$qt_source/pristine" --qt-source-files "$qt_source/download" \
  --qt-patches packaging/qt-patches
# The zip and the installer's cabinet keep the files' times.
find "$stage" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +

# Members in a fixed order, without owners or extra times; zip stores local times.
zip=build/windows/$name.zip
rm -f "$zip"
(cd "$stage" && find "$name" | LC_ALL=C sort | TZ=UTC zip -X -q -@ "../$name.zip")
echo "Built $zip ($(du -h "$zip" | cut -f1))" >&2
pack() { # the package, its scope
  packaging/windows-msi.sh "$stage/$name" "$version" "$1" "$2" >&2
  echo "Built $1 ($(du -h "$1" | cut -f1))" >&2
}
pack "build/windows/$name.msi" perMachine
pack "build/windows/$name-user.msi" perUser
echo "$stage/$name"
