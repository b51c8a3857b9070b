#!/usr/bin/env bash
# The signing password reaches osslsigncode alone. A signed Windows build
# (packaging/windows-build.sh --sign) runs with stand-ins in front of the programs it starts by
# name (apt, dpkg, sudo, the Debian 13 environment's, the build's), each writing down its command
# line and environment before it runs the real one; under a caller's `set -x`, which every shell
# of the build inherits; and with a caller's exported variables of the names the scripts keep the
# password in. The stand-in osslsigncode writes down the password it is given and fails, which ends
# the build. It needs Qt for Windows (packaging/windows-qt.sh).
#
#   tests/release/signing-secret.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/support/checks.sh
packaging/windows-qt.sh --cached >/dev/null || exit 1

# The stand-ins are in the checkout, which Debian 13 sees at the same path; the key outside it.
stand_ins=$(mktemp -d "$PWD/.signing-secret-XXXXXX")
key=$(mktemp -d)
trap 'rm -rf "$stand_ins" "$key"' EXIT
record=$stand_ins/record
cat >"$stand_ins/stand-in" <<EOF
#!/bin/sh
# Writes down how it was started, then runs what it stands in for.
name=\${0##*/}
{ echo "\$name \$*"; /usr/bin/env; } >>$record
real=\$(PATH=\${PATH#*$stand_ins:}; command -v "\$name")
exec "\$real" "\$@"
EOF
cat >"$stand_ins/osslsigncode" <<EOF
#!/bin/sh
{ echo "osslsigncode \$*"; /usr/bin/env; } >>$record
while [ \$# -gt 0 ]; do
  [ "\$1" = -readpass ] && { cat "\$2"; echo; } >>$stand_ins/given
  shift
done
exit 1
EOF
chmod +x "$stand_ins/stand-in" "$stand_ins/osslsigncode"
# Not ninja: CMake would keep the stand-in's path in the build folder as the one to build with.
for name in apt apt-get dpkg dpkg-query mmdebstrap sudo unshare tini flock chroot env \
  mount cp mv git cmake python3 x86_64-w64-mingw32-strip zip wixl msiinfo openssl; do
  ln -s stand-in "$stand_ins/$name"
done
touch "$key/signer.p12"

secret="not for your eyes $RANDOM"
# The second server would name a file of the checkout, were it taken as a file pattern.
servers="http://127.0.0.1:9/stamp?id=1 README.m?"
handovers_before=$(find "${TMPDIR:-/tmp}" -maxdepth 1 -name 'quorix-sign-*' | wc -l)
status=0
(
  export PATH=$stand_ins:$PATH password=decoy signing_password=decoy
  export QUORIX_SIGN_PKCS12=$key/signer.p12 QUORIX_SIGN_PASSWORD=$secret
  export QUORIX_SIGN_TIMESTAMP_URL=$servers
  # Traced, and nothing else of this script's options, in every shell of the build.
  set +eu +o pipefail -x
  export SHELLOPTS
  packaging/windows-build.sh --sign
) >"$stand_ins/output" 2>&1 || status=$?

check "the signed build stops where the stand-in osslsigncode fails" test "$status" -ne 0
check "osslsigncode is given the password, from a pipe" grep -qxF "$secret" "$stand_ins/given"
check "the build's programs ran through the stand-ins, in Debian 13 too" \
  grep -q '^x86_64-w64-mingw32-strip ' "$record"
check "no program has the password on its command line or in its environment" \
  not grep -qF "$secret" "$record"
check "no trace of the build shows the password" not grep -qF "$secret" "$stand_ins/output"
check "the time-stamping servers are given as they are" \
  grep -qF -- "-ts http://127.0.0.1:9/stamp?id=1 -ts README.m? " "$record"
check "no private file of the password is left behind" \
  test "$(find "${TMPDIR:-/tmp}" -maxdepth 1 -name 'quorix-sign-*' | wc -l)" -eq "$handovers_before"
((failed == 0)) || tail -n 40 "$stand_ins/output"
summary
