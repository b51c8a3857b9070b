# The signing secret (QUORIX_SIGN_PASSWORD), sourced first by the scripts that sign or hand it on:
# it leaves the environment before any other program starts, is kept in an unexported variable,
# and is never traced. Only osslsigncode reads it, from a pipe (windows-sign.sh).
# shellcheck shell=bash

# Takes the secret out of the environment into $signing_password, or out of the private file an
# outer run of the same script handed it over in (QUORIX_SIGN_PASSWORD_HANDOVER), which it removes.
# $signing_password_given says whether there is one, an empty password being one.
take_signing_secret() {
  local -
  { set +x; } 2>/dev/null
  # A caller's variables of the same name may be exported; these never are.
  unset -v signing_password signing_password_given
  signing_password='' signing_password_given=''
  if [ -n "${QUORIX_SIGN_PASSWORD_HANDOVER:-}" ]; then
    IFS= read -r -d '' signing_password <"$QUORIX_SIGN_PASSWORD_HANDOVER" || true
    rm -f -- "$QUORIX_SIGN_PASSWORD_HANDOVER"
    signing_password_given=yes
  elif [ -n "${QUORIX_SIGN_PASSWORD+set}" ]; then
    signing_password=$QUORIX_SIGN_PASSWORD
    signing_password_given=yes
  fi
  unset QUORIX_SIGN_PASSWORD QUORIX_SIGN_PASSWORD_HANDOVER
}

# Runs a command with the secret as its QUORIX_SIGN_PASSWORD, the one environment it is put in.
with_signing_secret() {
  local -
  { set +x; } 2>/dev/null
  if [ -n "$signing_password_given" ]; then
    QUORIX_SIGN_PASSWORD=$signing_password "$@"
  else
    "$@"
  fi
}

# Writes the secret to a file only root and the caller can read (mktemp's), for the run of the
# same script in Debian 13 (scripts/debian13.sh moves it into that run's own /tmp), and names it
# in QUORIX_SIGN_PASSWORD_HANDOVER.
hand_over_signing_secret() {
  local -
  { set +x; } 2>/dev/null
  [ -n "$signing_password_given" ] || return 0
  QUORIX_SIGN_PASSWORD_HANDOVER=$(mktemp "${TMPDIR:-/tmp}/quorix-sign-XXXXXX")
  export QUORIX_SIGN_PASSWORD_HANDOVER
  printf '%s' "$signing_password" >"$QUORIX_SIGN_PASSWORD_HANDOVER"
}
