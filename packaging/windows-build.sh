#!/usr/bin/env bash
# Cross-builds the Windows program with MinGW-w64 and packs it: the program folder as
# `cmake --install` lays it out, stripped, with the licences, notice and bill of materials of what
# it ships (packaging/windows-notices.py), in build/windows/package/quorix-<version>-win64, and
# beside build/windows/package its zip and its installers, named after the folder: .msi for all
# users, -user.msi for the current user alone. Prints the
# program folder. The same commit gives the same zip and installer, byte for byte, wherever and
# whenever they are built. The first run also builds Qt for Windows (a quarter of an hour); later
# runs reuse it from the cache.
#
#   packaging/windows-build.sh [--sign] [--dlls]
#
# quorix.exe is one program file, with Qt linked in. --dlls builds it with Qt as DLLs instead, and
# ships them beside it with the MinGW-w64 runtime's: for comparing the two
# (scripts/windows-startup.sh).
#
# --sign signs (packaging/windows-sign.sh, with the certificate the environment names) quorix.exe
# and every DLL built here before they are packed, and the installers once packed. With
# QUORIX_SIGNATURES naming the signatures of a release (its
# quorix-<version>-win64-signatures.tar.gz), they are attached instead, which gives that
# release's signed files again. Either way the signatures of the files as they ship go into
# build/windows/quorix-<version>-win64-signatures.tar.gz.
set -euo pipefail
signing=none
linkage=()
for option in "$@"; do
  case $option in
    --sign) signing=sign ;;
    --dlls) linkage=(--dlls) ;;
    *) echo "Unknown option $option" >&2; exit 1 ;;
  esac
done
if [ -n "${QUORIX_SIGNATURES:-}" ]; then
  [ "$signing" = none ] || { echo "Either --sign or QUORIX_SIGNATURES, not both." >&2; exit 1; }
  signing=attach
fi
# Files the environment names are found from wherever the command was given.
for file in QUORIX_SIGN_PKCS12 QUORIX_SIGN_CERTS QUORIX_SIGNATURES; do
  [ -f "${!file:-}" ] && export "$file=$(realpath "${!file}")"
done
if [ "$signing" = sign ]; then
  certificate=0
  "$(dirname "$0")/windows-sign.sh" configured || certificate=$?
  if ((certificate == 1)); then
    echo "--sign needs a certificate: QUORIX_SIGN_PKCS12 or QUORIX_SIGN_PKCS11_MODULE (packaging/windows-sign.sh)." >&2
  fi
  ((certificate == 0)) || exit 1
fi
cd "$(dirname "$0")/.."
source packaging/on-debian13.sh

scripts/setup.sh git g++-mingw-w64-x86-64-posix ninja-build wixl msitools zip faketime \
  advancecomp osslsigncode openssl >&2
# The signing secret reaches the signing alone, not the build's tools.
password=${QUORIX_SIGN_PASSWORD-}
has_password=${QUORIX_SIGN_PASSWORD+yes}
unset QUORIX_SIGN_PASSWORD
authenticode() { # windows-sign.sh's arguments
  if [ -n "$has_password" ]; then
    QUORIX_SIGN_PASSWORD=$password packaging/windows-sign.sh "$@"
  else
    packaging/windows-sign.sh "$@"
  fi
}
QUORIX_WINDOWS_QT=$(packaging/windows-qt.sh "${linkage[@]}")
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

# Authenticode covers what is built here: quorix.exe, and Qt's DLLs and plugins, which are built
# from Debian's source with the project's patches. The MinGW-w64 runtime DLLs ship as Debian
# built them. Signed before they are packed, so that the zip and the installers hold them signed.
homepage=$(cached CMAKE_PROJECT_HOMEPAGE_URL)
signatures=build/windows/signatures/$name-signatures
rm -rf build/windows/signatures "build/windows/$name-signatures.tar.gz"
runtime=$PWD/build/windows/mingw-runtime.tsv
mapfile -t built_here < <(cd "$stage/$name" && find . \( -name '*.exe' -o -name '*.dll' \) -printf '%P\n' |
  grep -vxFf <(cut -f1 "$runtime") | LC_ALL=C sort)
packages=("$name.msi" "$name-user.msi")
case $signing in
  sign) authenticode sign Quorix "$homepage" "$stage/$name" "${built_here[@]}" ;;
  attach)
    given_signatures=build/windows/signatures/given
    mkdir -p "$given_signatures"
    tar -xzf "$QUORIX_SIGNATURES" -C "$given_signatures"
    given_signatures+=/$name-signatures
    # A release signs exactly these files; another list is another release.
    expected=$(printf '%s.p7s\n' "${built_here[@]/#/$name/}" "${packages[@]}" | LC_ALL=C sort)
    if [ "$(cd "$given_signatures" && find . -type f -printf '%P\n' | LC_ALL=C sort)" != "$expected" ]; then
      echo "$QUORIX_SIGNATURES holds signatures of other files than $name's:" >&2
      diff <(echo "$expected") <(cd "$given_signatures" && find . -type f -printf '%P\n' | LC_ALL=C sort) >&2
      exit 1
    fi
    authenticode attach "$given_signatures/$name" "$stage/$name" "${built_here[@]}"
    ;;
esac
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
# Deflated again by 7-Zip's deflater, the same each time: 4 % smaller, as any unzip reads it.
advzip --recompress -2 --quiet "$zip"
echo "Built $zip ($(du -h "$zip" | cut -f1))" >&2
pack() { # the package, its scope
  packaging/windows-msi.sh "$stage/$name" "$version" "$1" "$2" >&2
  echo "Built $1 ($(du -h "$1" | cut -f1))" >&2
}
pack "build/windows/$name.msi" perMachine
pack "build/windows/$name-user.msi" perUser

case $signing in
  sign) authenticode sign Quorix "$homepage" build/windows "${packages[@]}" ;;
  attach) authenticode attach "$given_signatures" build/windows "${packages[@]}" ;;
esac
if [ "$signing" != none ]; then
  # The detached signatures of the files as they ship, in a fixed order, owner and mode.
  authenticode extract "$signatures/$name" "$stage/$name" "${built_here[@]}"
  authenticode extract "$signatures" build/windows "${packages[@]}"
  (cd build/windows/signatures && find "$name-signatures" -print0 | LC_ALL=C sort -z |
    tar --null --no-recursion -T - --format=gnu --mtime="@$SOURCE_DATE_EPOCH" --owner=0 \
      --group=0 --numeric-owner --mode=u=rwX,go=rX -cf - | gzip -9n >"../$name-signatures.tar.gz")
  echo "Signed: ${built_here[*]}, $name.msi and $name-user.msi; the signatures are in build/windows/$name-signatures.tar.gz" >&2
fi
echo "$stage/$name"
