#!/usr/bin/env bash
# Checks that the release of the current commit is reproducible: clones the commit twice, into
# fresh folders under different paths, builds the release in each (packaging/release.sh), one after
# the other, with different time zones and umasks, and compares the files. A file that differs is
# named, with diffoscope's account of how, and the clones are kept. Both builds take Qt for
# Windows from the same cache (packaging/windows-qt.sh). The builds are unsigned.
#
# Given the folder of a published release instead, it builds the commit once, as above, attaching
# that release's signatures (its quorix-<version>-win64-signatures.tar.gz) to the files it signed,
# and compares what it built with the release's files: a signed release is its unsigned build with
# its signatures attached. The manifests name the download location, so QUORIX_RELEASE_URL must be
# what the release was made with.
#
#   packaging/reproduce.sh [RELEASE_FOLDER]
set -euo pipefail
# The builds are unsigned: no signing secret goes to anything here.
unset QUORIX_SIGN_PASSWORD
published=
[ -n "${1:-}" ] && published=$(realpath "$1")
cd "$(dirname "$0")/.."
scripts/setup.sh --no-recommends diffoscope-minimal unzip xxd
commit=$(git rev-parse HEAD)
git diff --quiet HEAD || echo "Changes not committed are not part of the check of $commit." >&2

work=$(mktemp -d "${TMPDIR:-/tmp}/quorix-reproduce-XXXXXX")
first=$work/first/quorix
second=$work/second/elsewhere/quorix-again
# clone, time zone, umask
build() (
  umask "$3"
  git clone --quiet --no-checkout "$PWD" "$1"
  git -C "$1" checkout --quiet --detach "$commit"
  unset QUORIX_SIGN_PKCS12 QUORIX_SIGN_PKCS11_MODULE
  TZ=$2 "$1/packaging/release.sh"
)
if [ -n "$published" ]; then
  signatures=("$published"/quorix-*-win64-signatures.tar.gz)
  if [ -e "${signatures[0]}" ]; then
    export QUORIX_SIGNATURES=${signatures[0]}
  else
    echo "$published holds no signatures: an unsigned release." >&2
  fi
  build "$second" Pacific/Kiritimati 077
  a=$published
else
  unset QUORIX_SIGNATURES
  build "$first" UTC 022
  build "$second" Pacific/Kiritimati 077
  a=$first/build/release-files
fi
b=$second/build/release-files

status=0
while read -r name; do
  if cmp -s "$a/$name" "$b/$name"; then
    echo "same: $name"
  elif [ -e "$a/$name" ] && [ -e "$b/$name" ]; then
    echo "DIFFERS: $name"
    diffoscope --no-progress "$a/$name" "$b/$name" || true
    status=1
  else
    echo "DIFFERS: $name is in one build only"
    status=1
  fi
done < <({ ls "$a"; ls "$b"; } | LC_ALL=C sort -u)
for dir in "$a" "$b"; do
  echo "SHA256SUMS built in $dir:"
  cat "$dir/SHA256SUMS"
done
if ((status)); then
  echo "The builds differ; what was built is kept in $work."
elif [ -n "$published" ]; then
  rm -rf "$work"
  echo "The build is the release in $published, byte for byte."
else
  rm -rf "$work"
  echo "The two builds are the same, byte for byte."
fi
exit "$status"
