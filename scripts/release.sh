#!/usr/bin/env bash
# Builds the release of the current commit: the .deb (scripts/package.sh), the Windows zip and
# installers (scripts/windows-build.sh), into build/release-files with their SHA256SUMS, and prints
# the folder and the checksums. The same commit gives the same files, byte for byte, wherever and
# whenever it is built; scripts/reproduce.sh checks that.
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
rm -rf build/package build/windows "$out"
scripts/package.sh
program=$(scripts/windows-build.sh)
mkdir -p "$out"
cp build/package/quorix_*.deb "build/windows/$(basename "$program")"{.zip,.msi,-user.msi} "$out"

cd "$out"
files=(*)
sha256sum -- "${files[@]}" >SHA256SUMS
echo "Release of $(git rev-parse --short HEAD) in $PWD:"
cat SHA256SUMS
