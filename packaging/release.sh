#!/usr/bin/env bash
# Builds the release of the current commit: the .deb (packaging/deb.sh), the Windows zip and
# installers (packaging/windows-build.sh), each with its bill of materials (CycloneDX), and the
# source of the Qt the zip and the installers carry (Debian's source package and the project's
# patches), into build/release-files with their SHA256SUMS, and prints the folder and the
# checksums. The same commit gives the same files, byte for byte, wherever and whenever it is
# built; packaging/reproduce.sh checks that.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! git diff --quiet HEAD; then
  echo "The checkout has changes that are not committed; a release is built from a commit." >&2
  exit 1
fi
# A release's times are its commit's, whatever the environment says.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH

# Afresh: rcc writes the commit's time into the resources only when it runs, and a build folder
# may hold a run of an earlier commit.
out=build/release-files
# The Windows program is built in Debian 13 (packaging/on-debian13.sh), whose build/ is
# build/debian13/ here.
windows=build/windows
grep -qsx 'VERSION_CODENAME=trixie' /etc/os-release || windows=build/debian13/windows
rm -rf build/package "$windows" "$out"
packaging/deb.sh
name=$(basename "$(packaging/windows-build.sh)")
program=$windows/package/$name
mkdir -p "$out"
deb=$(echo build/package/quorix_*.deb)
cp "$deb" "$windows/$name"{.zip,.msi,-user.msi} "$out"
packaging/deb-sbom.py "$deb" --commit "$(git rev-parse HEAD)" >"$out/$(basename "$deb").cdx.json"
# The zip and the installers carry the same program folder, and so the same bill of materials.
for package in "$name".zip "$name".msi "$name"-user.msi; do
  cp "$program/quorix.cdx.json" "$out/$package.cdx.json"
done
# Qt's source, as the Windows program's notice says: Debian's source package, and the patches
# the build applies to it, as the commit has them.
cp "$(packaging/qt-source.sh)"/download/* "$out"
version=${name#quorix-}
version=${version%-win64}
git archive --format=tar.gz --prefix="quorix-$version-qt-patches/" \
  -o "$out/quorix-$version-qt-patches.tar.gz" HEAD packaging/qt-patches

cd "$out"
files=(*)
sha256sum -- "${files[@]}" >SHA256SUMS
echo "Release of $(git rev-parse --short HEAD) in $PWD:"
cat SHA256SUMS
