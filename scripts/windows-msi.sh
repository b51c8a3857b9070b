#!/usr/bin/env bash
# Builds the Windows installer from build/windows/quorix.wxs (which CMake configures) and a
# program folder as `cmake --install build/windows` lays it out: every file in the folder goes
# into Program Files\Quorix, listed by wixl-heat, so the list follows the install rules.
#
#   scripts/windows-msi.sh PROGRAM_FOLDER VERSION PACKAGE
set -euo pipefail
program=$(realpath "$1")
version=$2
package=$(realpath "$3")
cd "$(dirname "$0")/../build/windows"

# wixl finds the files of a source only by paths relative to the source's folder.
files=$(mktemp -p . program-files-XXXXXX.wxs)
trap 'rm -f "$files"' EXIT
(cd "$program" && find . -type f | LC_ALL=C sort) |
  wixl-heat -p ./ --directory-ref INSTALLDIR --component-group ProgramFiles \
    --var var.ProgramFolder --win64 >"$files"
wixl --arch x64 -D Win64=yes -D Version="$version" \
  -D ProgramFolder="$(realpath --relative-to=. "$program")" -o "$package" quorix.wxs "$files"
