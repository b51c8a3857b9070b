#!/usr/bin/env bash
# Runs a command in Debian 13 ("trixie"), with this checkout at the same path:
#
#   scripts/debian13.sh ctest --preset debug
#
# The environment is a plain Debian 13 made once by Debian's mmdebstrap into the cache and kept
# there; packages that a command installs into it stay. Inside, build/ is build/debian13/ of the
# checkout, so the same presets build apart from Debian 12's, and the cache is the same folder as
# outside. The mounts live in a namespace of their own and go with the command.
set -euo pipefail
# A signing secret, whether given in QUORIX_SIGN_PASSWORD or handed over by a script, is in no
# environment here: it goes on in a private file that the run inside takes, from a /tmp of its own.
# shellcheck source=packaging/lib/signing-secret.sh
source "${BASH_SOURCE[0]%/*}/../packaging/lib/signing-secret.sh"
take_signing_secret
hand_over_signing_secret
trap '[ -z "${QUORIX_SIGN_PASSWORD_HANDOVER:-}" ] || rm -f -- "$QUORIX_SIGN_PASSWORD_HANDOVER"' EXIT
# What a Windows build reads from this machine: the key, the certificates and a release's
# signatures (packaging/lib/windows-sign.sh), each a file, and a release's Qt source files
# (packaging/lib/qt-source.sh), a folder, wherever they are; inside, each is bound read-only into
# the environment's /tmp under its variable's name.
for file in QUORIX_SIGN_PKCS12 QUORIX_SIGN_CERTS QUORIX_SIGNATURES QUORIX_QT_SOURCE; do
  [ -e "${!file:-}" ] && export "$file=$(realpath "${!file}")"
done
cd "$(dirname "$0")/.."
checkout=$PWD
if [ "$(id -u)" -ne 0 ]; then
  preserved=QUORIX_CACHE,XDG_CACHE_HOME,HOME,QUORIX_SIGN_PKCS12,QUORIX_SIGN_CERTS,QUORIX_SIGNATURES
  preserved+=,QUORIX_QT_SOURCE,QUORIX_SIGN_PASSWORD_HANDOVER,QUORIX_SIGN_PKCS11_MODULE
  preserved+=,QUORIX_SIGN_KEY,QUORIX_SIGN_TIMESTAMP_URL
  exec sudo --preserve-env="$preserved" "$0" "$@"
fi
scripts/setup.sh mmdebstrap tini >&2

cache=${QUORIX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorix}
# What the project builds and tests with from the start; setup.sh adds the rest on first use.
packages=build-essential,cmake,ninja-build,qt6-base-dev,desktop-file-utils,appstream,python3
sources=("deb http://deb.debian.org/debian trixie main"
  "deb http://deb.debian.org/debian trixie-updates main"
  "deb http://deb.debian.org/debian-security trixie-security main")
recipe=$(echo "$packages" "${sources[@]}" | sha256sum | cut -c1-8)
root=$cache/debian13-$recipe
mkdir -p "$cache"
if [ ! -e "$root/.made" ]; then
  exec 9>"$root.lock"
  flock 9
  if [ ! -e "$root/.made" ]; then
    rm -rf "$root"
    echo "Making Debian 13 in $root" >&2
    mmdebstrap --quiet --variant=apt --include="$packages" trixie "$root" "${sources[@]}" >&2
    touch "$root/.made"
  fi
  exec 9>&-
fi

mkdir -p build/debian13
common=$(realpath "$(git rev-parse --git-common-dir 2>/dev/null || echo .git)")
case $common in "$checkout"/*) common= ;; esac
# shellcheck disable=SC2016 # expanded by the inner shell
inside='
set -euo pipefail
root=$1 checkout=$2 cache=$3 common=$4
shift 4
mount -t tmpfs tmpfs "$root/tmp"
if [ -n "${QUORIX_SIGN_PASSWORD_HANDOVER:-}" ]; then
  mv "$QUORIX_SIGN_PASSWORD_HANDOVER" "$root/tmp/quorix-sign"
  export QUORIX_SIGN_PASSWORD_HANDOVER=/tmp/quorix-sign
fi
mount --rbind /dev "$root/dev"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
for file in QUORIX_SIGN_PKCS12 QUORIX_SIGN_CERTS QUORIX_SIGNATURES QUORIX_QT_SOURCE; do
  if [ -e "${!file:-}" ]; then
    if [ -d "${!file}" ]; then mkdir "$root/tmp/$file"; else touch "$root/tmp/$file"; fi
    mount --bind -o ro "${!file}" "$root/tmp/$file"
    export "$file=/tmp/$file"
  fi
done
# The environment reaches the network as this machine does: through its name servers, trusting
# the local authorities it trusts (such as that of an inspecting proxy on the way to a registry).
cp /etc/resolv.conf "$root/etc/resolv.conf"
local_cas=/usr/local/share/ca-certificates
if [ -d "$local_cas" ] && ! diff -r "$local_cas" "$root$local_cas" >/dev/null 2>&1; then
  rm -rf "$root$local_cas"
  cp -r "$local_cas" "$root$local_cas"
  if [ -x "$root/usr/sbin/update-ca-certificates" ]; then
    chroot "$root" update-ca-certificates >/dev/null 2>&1
  fi
fi
mkdir -p "$root$checkout" "$root$cache"
mount --bind "$checkout" "$root$checkout"
mount --bind "$checkout/build/debian13" "$root$checkout/build"
mount --bind "$cache" "$root$cache"
# A worktree keeps its repository elsewhere.
if [ -n "$common" ]; then
  mkdir -p "$root$common"
  mount --bind "$common" "$root$common"
fi
exec chroot "$root" env -C "$checkout" HOME=/root QUORIX_CACHE="$cache" "$@"
'
# A shared lock, so that making the environment anew waits for the commands running in it.
# The namespace's first process must reap what ends there: programs that Wine starts and leaves
# to it would stay as zombies, which still answer to their names.
exec unshare --mount --pid --fork --kill-child -- tini -- flock -s "$root.lock" \
  bash -c "$inside" inside "$root" "$checkout" "$cache" "$common" "$@"
