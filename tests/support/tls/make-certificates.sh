#!/usr/bin/env bash
# Makes the certificates of the https tests: a test authority, and under it the registries' hosts
# (valid until 2999), another host, and the registries' hosts expired since 2001; last the
# registries' hosts under an authority nobody trusts. The authorities' keys are not kept.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
registries=DNS:www.ripe.net,DNS:ws.arin.net,DNS:wq.apnic.net

authority() { # NAME SUBJECT
  openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$work/$1.key" \
    -subj "/CN=$2" -days 365000 -addext basicConstraints=critical,CA:TRUE \
    -addext keyUsage=critical,keyCertSign,cRLSign -out "$1.pem" 2>/dev/null
}

# NAME AUTHORITY NAMES START END
leaf() {
  local name=${3%%,*}
  openssl req -new -key server.key -subj "/CN=${name#DNS:}" -out "$work/$1.csr" 2>/dev/null
  cat >"$work/$1.ext" <<END
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=$3
END
  mkdir -p "$work/ca/$1"
  touch "$work/ca/$1/index.txt"
  cat >"$work/$1.cnf" <<END
[ca]
default_ca = test
[test]
dir = $work/ca/$1
database = \$dir/index.txt
new_certs_dir = \$dir
serial = \$dir/serial
default_md = sha256
policy = anything
copy_extensions = none
[anything]
commonName = supplied
END
  openssl rand -hex 16 >"$work/ca/$1/serial"
  openssl ca -batch -config "$work/$1.cnf" -cert "$2.pem" -keyfile "$work/$2.key" \
    -startdate "$4" -enddate "$5" -extfile "$work/$1.ext" -in "$work/$1.csr" -notext \
    -out "$1.pem" 2>/dev/null
}

openssl genpkey -algorithm ec -pkeyopt ec_paramgen_curve:P-256 -out server.key
authority authority "Quorix Test Authority"
authority unknown-authority "Quorix Untrusted Test Authority"
leaf registries authority "$registries" 20000101000000Z 29991231235959Z
leaf other-host authority DNS:other.example 20000101000000Z 29991231235959Z
leaf expired authority "$registries" 20000101000000Z 20010101000000Z
leaf untrusted unknown-authority "$registries" 20000101000000Z 29991231235959Z
rm unknown-authority.pem
