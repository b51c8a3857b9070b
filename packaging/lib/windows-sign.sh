#!/usr/bin/env bash
# Authenticode for the Windows files (osslsigncode, SHA-256): signs them with the certificate the
# environment names, attaches signatures made earlier, or extracts them as detached signatures.
# A signed file is the unsigned one with its signature attached, byte for byte, so a release
# rebuilt unsigned and given its published signatures is the release.
#
#   windows-sign.sh sign NAME URL FOLDER FILE...        signs each FOLDER/FILE in place; NAME
#                                                       and URL go into the signature (Windows
#                                                       names an installer by NAME when it asks
#                                                       for consent)
#   windows-sign.sh attach SIGNATURES FOLDER FILE...    attaches SIGNATURES/FILE.p7s to each
#   windows-sign.sh extract SIGNATURES FOLDER FILE...   writes each signature to SIGNATURES/FILE.p7s
#   windows-sign.sh configured                          succeeds when a certificate is given
#                                                       (from outside the checkout), ends with 1
#                                                       when none is
#
# The certificate, never from a file of the checkout:
#   QUORIX_SIGN_PKCS12         a PKCS#12 file with the key and the certificate chain, or
#   QUORIX_SIGN_PKCS11_MODULE  a PKCS#11 module (of the system the signing runs on), with
#   QUORIX_SIGN_KEY            the key's pkcs11: URI and
#   QUORIX_SIGN_CERTS          the certificate chain: a PEM file, or a pkcs11: URI in the token
#   QUORIX_SIGN_PASSWORD       the PKCS#12 file's password or the token's PIN; osslsigncode reads
#                              it from a pipe, so that it is on no command line
#   QUORIX_SIGN_TIMESTAMP_URL  RFC 3161 time-stamping servers, blank-separated, tried in turn;
#                              without one the signatures end with the certificate
set -euo pipefail
# The children never see the password in their environment.
# shellcheck source=packaging/lib/signing-secret.sh
source "${BASH_SOURCE[0]%/*}/signing-secret.sh"
take_signing_secret
checkout=$(cd "$(dirname "$0")/../.." && pwd)

# 1 is kept for "no certificate" (configured).
fail() {
  echo "windows-sign.sh: $*" >&2
  exit 2
}
configured() { [ -n "${QUORIX_SIGN_PKCS12:-}" ] || [ -n "${QUORIX_SIGN_PKCS11_MODULE:-}" ]; }
outside_checkout() {
  case $(realpath -m "$1") in
    "$checkout" | "$checkout"/*) fail "$2 lies in the checkout ($1); keep signing keys out of it." ;;
  esac
}

# What osslsigncode is told of the key and the certificates.
key_options() {
  if [ -n "${QUORIX_SIGN_PKCS12:-}" ]; then
    outside_checkout "$QUORIX_SIGN_PKCS12" "The PKCS#12 file"
    [ -r "$QUORIX_SIGN_PKCS12" ] || fail "QUORIX_SIGN_PKCS12 cannot be read: $QUORIX_SIGN_PKCS12"
    key=(-pkcs12 "$QUORIX_SIGN_PKCS12")
  else
    [ -n "${QUORIX_SIGN_KEY:-}" ] || fail "QUORIX_SIGN_KEY names no key in the token."
    [ -n "${QUORIX_SIGN_CERTS:-}" ] || fail "QUORIX_SIGN_CERTS names no certificate chain."
    key=(-pkcs11module "$QUORIX_SIGN_PKCS11_MODULE" -key "$QUORIX_SIGN_KEY")
    case $QUORIX_SIGN_CERTS in
      pkcs11:*) key+=(-pkcs11cert "$QUORIX_SIGN_CERTS") ;;
      *)
        outside_checkout "$QUORIX_SIGN_CERTS" "The certificate chain"
        key+=(-certs "$QUORIX_SIGN_CERTS")
        ;;
    esac
  fi
  local urls url
  # Split on blanks alone: a ? or * in a URL is no file pattern.
  read -r -d '' -a urls <<<"${QUORIX_SIGN_TIMESTAMP_URL:-}" || true
  for url in "${urls[@]}"; do
    key+=(-ts "$url")
  done
}

# Runs osslsigncode, keeping what it says for a failure.
run() {
  local log
  log=$(mktemp)
  if ! osslsigncode "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

# Signs $1 into $2 with the key options and the signing options, untraced: the password goes
# through a pipe.
sign_file() {
  local -
  { set +x; } 2>/dev/null
  if [ -n "$signing_password_given" ]; then
    run sign "${key[@]}" -readpass <(printf '%s' "$signing_password") "${options[@]}" -in "$1" -out "$2"
  else
    run sign "${key[@]}" "${options[@]}" -in "$1" -out "$2"
  fi
}

command=${1:-}
case $command in
  configured)
    configured || exit 1
    [ -z "${QUORIX_SIGN_PKCS12:-}" ] || outside_checkout "$QUORIX_SIGN_PKCS12" "The PKCS#12 file"
    case ${QUORIX_SIGN_CERTS:-pkcs11:} in
      pkcs11:*) ;;
      *) outside_checkout "$QUORIX_SIGN_CERTS" "The certificate chain" ;;
    esac
    ;;
  sign)
    (($# >= 4)) || fail "usage: windows-sign.sh sign NAME URL FOLDER FILE..."
    name=$2 url=$3 folder=$4
    shift 4
    configured || fail "no certificate: set QUORIX_SIGN_PKCS12 or QUORIX_SIGN_PKCS11_MODULE."
    key_options
    options=(-h sha256 -n "$name" -i "$url")
    for file in "$@"; do
      in=$folder/$file out=$folder/$file.signed
      sign_file "$in" "$out" || fail "$file could not be signed."
      mv "$out" "$in"
    done
    ;;
  attach)
    (($# >= 3)) || fail "usage: windows-sign.sh attach SIGNATURES FOLDER FILE..."
    signatures=$2 folder=$3
    shift 3
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    for file in "$@"; do
      signature=$signatures/$file.p7s
      [ -f "$signature" ] || fail "no signature for $file in $signatures."
      # osslsigncode checks the attached signature against trusted authorities and keeps the
      # file when only that fails: whether the signer is trusted is for the user's system to
      # say, so the certificates the signature carries are trusted here. The file's digest it
      # checks all the same.
      openssl pkcs7 -inform DER -in "$signature" -print_certs -out "$work/anchors.pem" 2>/dev/null ||
        fail "$signature is not a signature."
      osslsigncode attach-signature -CAfile "$work/anchors.pem" -sigin "$signature" \
        -in "$folder/$file" -out "$work/attached" >"$work/log" 2>&1 || true
      if [ ! -s "$work/attached" ] || grep -q 'MISMATCH' "$work/log"; then
        grep -E 'MISMATCH|rror' "$work/log" >&2 || true
        fail "the signature $signature does not fit $folder/$file."
      fi
      mv "$work/attached" "$folder/$file"
    done
    ;;
  extract)
    (($# >= 3)) || fail "usage: windows-sign.sh extract SIGNATURES FOLDER FILE..."
    signatures=$2 folder=$3
    shift 3
    for file in "$@"; do
      mkdir -p "$(dirname "$signatures/$file")"
      run extract-signature -in "$folder/$file" -out "$signatures/$file.p7s" ||
        fail "$folder/$file carries no signature."
    done
    ;;
  *)
    fail "usage: windows-sign.sh sign|attach|extract|configured ..."
    ;;
esac
