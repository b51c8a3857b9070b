#!/usr/bin/env bash
# Cross-builds the Windows program with MinGW-w64 and packs it: the program folder as
# `cmake --install` lays it out, stripped, with the licences, notice and bill of materials of what
# it ships (packaging/lib/windows-notices.py), in build/windows/package/quorix-<version>-win64, and
# beside build/windows/package its zip and its installers, named after the folder: .msi for all
# users, -user.msi for the current user alone. Prints the
# program folder. The same commit gives the same zip and installer, byte for byte, wherever and
# whenever they are built. The first run also builds Qt for Windows (a quarter of an hour); later
# runs reuse it from the cache.
#
#   [QUORIX_QT_SOURCE=FOLDER] packaging/windows-build.sh [--sign]
#
# quorix.exe is one program file, with Qt and the MinGW-w64 runtime linked in. Qt's source is
# Debian's qt6-base at the version of Debian 13's Qt tools, fetched from Debian's mirror, or the
# files a release carries (qt6-base_<version>.dsc, .orig.tar.xz and .debian.tar.xz) in FOLDER,
# which must be of that version (packaging/lib/qt-source.sh). Run from a release's source archive,
# with the release's Qt source files, it gives the release's quorix.exe; with a patch added to
# packaging/qt-patches, quorix.exe relinked with that Qt (packaging/README.md).
#
# --sign signs (packaging/lib/windows-sign.sh, with the certificate the environment names)
# quorix.exe before it is packed, and the installers once packed. With
# QUORIX_SIGNATURES naming the signatures of a release (its
# quorix-<version>-win64-signatures.tar.gz), they are attached instead, which gives that
# release's signed files again. Either way the signatures of the files as they ship go into
# build/windows/quorix-<version>-win64-signatures.tar.gz.
set -euo pipefail
# The signing secret leaves the environment before anything else runs: it reaches osslsigncode
# alone, from here and from the run in Debian 13, to which it goes in a private file.
# shellcheck source=packaging/lib/signing-secret.sh
source "${BASH_SOURCE[0]%/*}/lib/signing-secret.sh"
take_signing_secret
signing=none
for option in "$@"; do
  case $option in
    --sign) signing=sign ;;
    *) echo "Unknown option $option" >&2; exit 1 ;;
  esac
done
if [ -n "${QUORIX_SIGNATURES:-}" ]; then
  [ "$signing" = none ] || { echo "Either --sign or QUORIX_SIGNATURES, not both." >&2; exit 1; }
  signing=attach
fi
# Files the environment names are found from wherever the command was given.
for file in QUORIX_SIGN_PKCS12 QUORIX_SIGN_CERTS QUORIX_SIGNATURES QUORIX_QT_SOURCE; do
  [ -e "${!file:-}" ] && export "$file=$(realpath "${!file}")"
done
if [ "$signing" = sign ]; then
  certificate=0
  "$(dirname "$0")/lib/windows-sign.sh" configured || certificate=$?
  if ((certificate == 1)); then
    echo "--sign needs a certificate: QUORIX_SIGN_PKCS12 or QUORIX_SIGN_PKCS11_MODULE (packaging/lib/windows-sign.sh)." >&2
  fi
  ((certificate == 0)) || exit 1
fi
cd "$(dirname "$0")/.."
source packaging/lib/on-debian13.sh

scripts/setup.sh git g++-mingw-w64-x86-64-posix ninja-build wixl msitools zip faketime \
  advancecomp osslsigncode openssl >&2
authenticode() { # windows-sign.sh's arguments
  with_signing_secret packaging/lib/windows-sign.sh "$@"
}
# Qt's source first: given a release's (QUORIX_QT_SOURCE), it must be of the version of the Qt
# tools here.
qt_source=$(packaging/lib/qt-source.sh)
QUORIX_WINDOWS_QT=$(packaging/windows-qt.sh)
export QUORIX_WINDOWS_QT
# Every time in the zip and the installer is the commit's; rcc's resource times too.
source packaging/lib/commit.sh
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(source_time)}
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
find "$stage/$name" -name '*.exe' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

# Authenticode covers the program, signed before it is packed, so that the zip and the installers
# hold it signed.
homepage=$(cached CMAKE_PROJECT_HOMEPAGE_URL)
signatures=build/windows/signatures/$name-signatures
rm -rf build/windows/signatures "build/windows/$name-signatures.tar.gz"
mapfile -t built_here < <(cd "$stage/$name" && find . -name '*.exe' -printf '%P\n' | LC_ALL=C sort)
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
packaging/lib/windows-notices.py "$stage/$name" --version "$version" --commit "$(source_commit)" \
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
  packaging/lib/windows-msi.sh "$stage/$name" "$version" "$1" "$2" >&2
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
