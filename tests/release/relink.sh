#!/usr/bin/env bash
# Relinks quorix.exe as a user of a release does (NOTICE.txt, packaging/README.md): from the
# release's files alone, in a folder outside the checkout, with Debian's packages as the only
# download: Quorix's source (quorix-<version>-source.tar.gz, which is no git checkout), Qt's
# Debian source files and the project's patches. Qt's source files unpack, in a cache of their own,
# to the source the cached Qt for Windows was built from; that Qt patched as the release's is the
# release's Qt, which the build takes from the cache and which gives the released quorix.exe, byte
# for byte. A signed release's signatures are attached as reproduce.sh does. Without a folder it
# makes an unsigned release of the current commit first (packaging/release.sh). It needs Qt for
# Windows (packaging/windows-qt.sh).
#
#   tests/release/relink.sh [RELEASE_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/support/checks.sh
packaging/windows-qt.sh --cached >/dev/null || exit 1
if [ -n "${1:-}" ]; then
  release=$(realpath "$1")
else
  git diff --quiet HEAD || { echo "A release is built from a commit: commit first." >&2; exit 1; }
  packaging/release.sh >/dev/null
  release=$PWD/build/release-files
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quorix-relink-XXXXXX")
trap 'rm -rf "$work"' EXIT
sources=$work/downloads
mkdir "$sources"
cp "$release"/quorix-*-source.tar.gz "$release"/quorix-*-qt-patches.tar.gz "$release"/qt6-base_* \
  "$sources/"
source_archive=$(echo "$sources"/quorix-*-source.tar.gz)
version=${source_archive##*/quorix-}
version=${version%-source.tar.gz}
name=quorix-$version-win64
tar -xzf "$source_archive" -C "$work"
tar -xzf "$sources/quorix-$version-qt-patches.tar.gz" -C "$work"
signing=()
[ -e "$release/$name-signatures.tar.gz" ] && signing=(QUORIX_SIGNATURES="$release/$name-signatures.tar.gz")

check "the patches published beside the source are the source's" \
  diff -r "$work/quorix-$version-qt-patches/packaging/qt-patches" "$work/quorix-$version/packaging/qt-patches"
unpacks() {
  # shellcheck disable=SC2016 # expanded in Debian 13
  QUORIX_QT_SOURCE=$sources "$work/quorix-$version/scripts/debian13.sh" bash -c '
    set -euo pipefail
    fresh=$(QUORIX_CACHE=/tmp/fresh packaging/lib/qt-source.sh)
    diff -rq "$fresh/pristine" "$(packaging/lib/qt-source.sh)/pristine"'
}
check "Qt's source files unpack, checked by dpkg-source, to the source of the cached Qt" unpacks
check "windows-build.sh builds from the source archive and Qt's source files" \
  env -u QUORIX_SIGNATURES -u SOURCE_DATE_EPOCH "${signing[@]}" QUORIX_QT_SOURCE="$sources" \
  "$work/quorix-$version/packaging/windows-build.sh"
built=$work/quorix-$version/build/debian13/windows
unzip -q "$release/$name.zip" "$name/quorix.exe" -d "$work/released"
check "the relinked quorix.exe is the released one, byte for byte" \
  cmp "$built/package/$name/quorix.exe" "$work/released/$name/quorix.exe"
for file in "$name.zip" "$name.msi" "$name-user.msi"; do
  check "$file built from the source archive is the released one" cmp "$built/$file" "$release/$file"
done
mismatch=$work/mismatch
mkdir "$mismatch"
sed 's/^Version: .*/Version: 6.0.0-1/' "$sources"/qt6-base_*.dsc >"$mismatch/qt6-base_6.0.0-1.dsc"
refused() {
  ! QUORIX_QT_SOURCE=$mismatch "$work/quorix-$version/packaging/lib/qt-source.sh" >/dev/null \
    2>"$work/refusal" && grep -qF "is qt6-base 6.0.0-1, but Debian 13's Qt tools" "$work/refusal"
}
check "Qt's source of another version than Debian 13's Qt tools is refused, saying so" refused
summary
