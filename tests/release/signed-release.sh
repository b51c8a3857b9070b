#!/usr/bin/env bash
# Makes the release of the current commit signed under a test authority made for the run, with
# time stamps from a server on 127.0.0.1 (packaging/release.sh), and checks it: its Windows files
# as a user's system sees them (signed-files.py, in Debian 13, under Wine), its package managers'
# manifests against their schemas and the released files (manifests.py), that the commit built
# again unsigned, with the release's signatures attached, is the release byte for byte
# (packaging/reproduce.sh), and that its source and Qt's relink it so (relink.sh). It needs a
# commit and Qt for Windows (packaging/windows-qt.sh), and takes about as long as two releases.
#
#   tests/release/signed-release.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/support/checks.sh
git diff --quiet HEAD || { echo "A release is built from a commit: commit first." >&2; exit 1; }
packaging/windows-qt.sh --cached >/dev/null || exit 1

work=$(mktemp -d)
authority=
cleanup() {
  [ -n "$authority" ] && kill "$authority" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
tests/support/testauthority.py "$work/authority" >"$work/timestamps" &
authority=$!
wait_for 60 grep -q '^http://' "$work/timestamps"
password=$(cd tests/support && /usr/bin/python3 -c 'import testauthority; print(testauthority.PASSWORD)')

# Where the manifests say the files are; the reproduction must say the same.
# shellcheck disable=SC2016 # $version is the manifests' placeholder
export QUORIX_RELEASE_URL='https://downloads.example.org/quorix/$version'
QUORIX_SIGN_PKCS12=$work/authority/signer.p12 QUORIX_SIGN_PASSWORD=$password \
  QUORIX_SIGN_TIMESTAMP_URL=$(cat "$work/timestamps") packaging/release.sh
release=$PWD/build/release-files

# Debian 13 sees this checkout's build/debian13 as its build/.
outside=build/debian13/release-check
grep -qsx 'VERSION_CODENAME=trixie' /etc/os-release && outside=build/release-check
rm -rf "$outside"
mkdir -p "$outside"
cp -r "$release" "$outside/release"
cp "$work/authority/authority.pem" "$outside/"
# shellcheck disable=SC2016 # expanded in Debian 13
check "the Windows files are signed, time-stamped and trusted as they should be" \
  scripts/debian13.sh bash -c '
    set -euo pipefail
    scripts/setup.sh wine wine64 osslsigncode msitools >&2
    QUORIX_WINDOWS_QT=$(packaging/windows-qt.sh --cached)
    export QUORIX_WINDOWS_QT
    cmake --build --preset windows --target quorix_verify_trust quorix_trust_authority >&2
    tests/release/signed-files.py build/release-check/release build/release-check/authority.pem \
      build/windows/tests/windows/quorix_verify_trust.exe \
      build/windows/tests/windows/quorix_trust_authority.exe'
check "the manifests are valid and name the released files" \
  tests/release/manifests.py "$release" "$QUORIX_RELEASE_URL"
check "the commit built again with the release's signatures is the release" \
  packaging/reproduce.sh "$release"
check "quorix.exe relinked from the release's own files is the release's" \
  tests/release/relink.sh "$release"
rm -rf "$outside"
# Signed under a throwaway authority, the release is good for nothing but this check.
if ((failed == 0)); then
  rm -rf "$release"
else
  echo "$release is signed under a throwaway test authority: look into it, never publish it."
fi
summary
