# Sourced by the scripts that build and test the Windows program: unless this is Debian 13
# already, the script that sources it runs again there, through scripts/debian13.sh, with the
# same arguments. Qt for Windows is built from Debian 13's qt6-base with its Qt host tools and its
# MinGW-w64, so everything Windows happens there.
# shellcheck shell=bash
if ! grep -qsx 'VERSION_CODENAME=trixie' /etc/os-release; then
  # A signing secret the script took (signing-secret.sh) goes along in a private file.
  if declare -F hand_over_signing_secret >/dev/null; then
    hand_over_signing_secret
  fi
  exec "$(dirname "${BASH_SOURCE[0]}")/../../scripts/debian13.sh" "$(realpath "$0")" "$@"
fi
