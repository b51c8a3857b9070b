#!/usr/bin/env bash
# Builds the release of the current commit: the .deb (packaging/deb.sh), the Windows zip and
# installers (packaging/windows-build.sh), each with its bill of materials (CycloneDX), the
# source of the Qt the zip and the installers carry (Debian's source package and the project's
# patches) and Quorix's own source, into build/release-files with their SHA256SUMS, and prints the
# folder and the checksums. The same commit gives the same files, byte for byte, wherever and
# whenever it is built; packaging/reproduce.sh checks that.
#
# Given a code-signing certificate (QUORIX_SIGN_PKCS12 or QUORIX_SIGN_PKCS11_MODULE, see
# packaging/lib/windows-sign.sh), quorix.exe and both installers are signed, and
# the release carries their detached signatures (quorix-<version>-win64-signatures.tar.gz); with
# QUORIX_SIGNATURES naming such a file, those signatures are attached instead (reproduce.sh).
# Without either the Windows files are not signed. The release also carries winget's and Scoop's
# manifests, which say where its files are to be downloaded from: the folder QUORIX_RELEASE_URL
# names, where $version stands for the version.
set -euo pipefail
# The signing secret reaches the Windows build alone (lib/signing-secret.sh).
# shellcheck source=packaging/lib/signing-secret.sh
source "${BASH_SOURCE[0]%/*}/lib/signing-secret.sh"
take_signing_secret
# shellcheck disable=SC2016 # $version is the manifests' placeholder
release_url=${QUORIX_RELEASE_URL:-'https://www.corvanne.example/download/quorix/$version'}
for file in QUORIX_SIGN_PKCS12 QUORIX_SIGN_CERTS QUORIX_SIGNATURES; do
  [ -f "${!file:-}" ] && export "$file=$(realpath "${!file}")"
done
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
# The Windows program is built in Debian 13 (packaging/lib/on-debian13.sh), whose build/ is
# build/debian13/ here.
windows=build/windows
grep -qsx 'VERSION_CODENAME=trixie' /etc/os-release || windows=build/debian13/windows
rm -rf build/package "$windows" "$out"
signing=()
certificate=0
packaging/lib/windows-sign.sh configured || certificate=$?
case $certificate in
  0) signing=(--sign) ;;
  1) ;;
  *) exit 1 ;;
esac
packaging/deb.sh
program=$(with_signing_secret packaging/windows-build.sh "${signing[@]}")
name=$(basename "$program")
program=$windows/package/$name
mkdir -p "$out"
deb=$(echo build/package/quorix_*.deb)
cp "$deb" "$windows/$name"{.zip,.msi,-user.msi} "$out"
signed=false
if [ -e "$windows/$name-signatures.tar.gz" ]; then
  cp "$windows/$name-signatures.tar.gz" "$out"
  signed=true
fi
packaging/lib/deb-sbom.py "$deb" --commit "$(git rev-parse HEAD)" >"$out/$(basename "$deb").cdx.json"
# The zip and the installers carry the same program folder, and so the same bill of materials.
for package in "$name".zip "$name".msi "$name"-user.msi; do
  cp "$program/quorix.cdx.json" "$out/$package.cdx.json"
done
# Qt's source, as the Windows program's notice says: Debian's source package, and the patches
# the build applies to it, as the commit has them.
cp "$(packaging/lib/qt-source.sh)"/download/* "$out"
version=${name#quorix-}
version=${version%-win64}
git archive --format=tar.gz --prefix="quorix-$version-qt-patches/" \
  -o "$out/quorix-$version-qt-patches.tar.gz" HEAD packaging/qt-patches
# Quorix's own source, with the scripts that build every file of the release: what it takes to
# relink quorix.exe with another Qt, as its notice says.
git archive --format=tar.gz --prefix="quorix-$version/" -o "$out/quorix-$version-source.tar.gz" HEAD

# msiinfo reads the installers' codes for winget.
scripts/setup.sh msitools >&2
packaging/lib/windows-manifests.py "$out" --url "$release_url"

cd "$out"
files=(*)
sha256sum -- "${files[@]}" >SHA256SUMS
echo "Release of $(git rev-parse --short HEAD) in $PWD:"
cat SHA256SUMS
echo "Its manifests give ${release_url//\$version/$version} as the download location."
if $signed; then
  [ -n "${QUORIX_SIGN_TIMESTAMP_URL:-}" ] || [ -n "${QUORIX_SIGNATURES:-}" ] ||
    echo "The signatures are not time-stamped (QUORIX_SIGN_TIMESTAMP_URL): they end with the certificate."
else
  echo "The Windows files are NOT signed: no code-signing certificate was given (QUORIX_SIGN_PKCS12 or QUORIX_SIGN_PKCS11_MODULE)."
fi
