#!/usr/bin/env bash
# Builds a Windows installer from build/windows/quorix.wxs (which CMake configures) and a
# program folder as `cmake --install build/windows` lays it out: every file in the folder goes
# into the program's folder, listed by wixl-heat, so the list follows the install rules. SCOPE is
# perMachine (the default: for all users, into Program Files\Quorix) or perUser (for the current
# user alone, without elevation, into %LOCALAPPDATA%\Programs\Quorix).
# The same folder and version give the same package, byte for byte: its times are
# SOURCE_DATE_EPOCH (the commit's when not set) and its product and package codes come from a
# hash of the version and the files, so a package with other contents has other codes.
#
#   packaging/lib/windows-msi.sh PROGRAM_FOLDER VERSION PACKAGE [SCOPE]
set -euo pipefail
program=$(realpath "$1")
version=$2
package=$(realpath "$3")
scope=${4:-perMachine}
cd "$(dirname "$0")/../.."
source packaging/lib/commit.sh
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(source_time)}
cd build/windows

# wixl finds the files of a source only by paths relative to the source's folder.
files=$(mktemp -p . program-files-XXXXXX.wxs)
trap 'rm -f "$files"' EXIT
# wixl-heat gives folders random ids, and wixl derives the component codes from them; an id made
# from the folder's path keeps both the same from one build to the next. Listed folder by folder,
# each folder comes once, so its id is unique.
(cd "$program" && find . -type f -printf '%h\t%p\n' | LC_ALL=C sort | cut -f2) |
  wixl-heat -p ./ --directory-ref INSTALLDIR --component-group ProgramFiles \
    --var var.ProgramFolder --win64 |
  perl -MDigest::SHA=sha1_hex -pe '
    if (/<Directory Id="dir\w+" Name="([^"]*)"/) {
      push @path, $1;
      my $id = "dir" . uc substr(sha1_hex(join "/", @path), 0, 32);
      s/Id="dir\w+"/Id="$id"/;
    }
    pop @path if m{</Directory>};' >"$files"

# A name-based UUID (version 8 of RFC 9562, from SHA-256) in the form Windows Installer wants.
name_uuid() {
  local h
  h=$(printf '%s' "$1" | sha256sum)
  printf '%s-%s-8%s-%x%s-%s\n' "${h:0:8}" "${h:8:4}" "${h:13:3}" $(((0x${h:16:1} & 3) | 8)) \
    "${h:17:3}" "${h:20:12}" | tr a-f A-F
}
content=$({
  echo "$version $scope"
  cat quorix.wxs "$files"
  (cd "$program" && find . -type f | LC_ALL=C sort | xargs -d '\n' sha256sum)
} | sha256sum | cut -c1-64)
product_code=$(name_uuid "product $content")
package_code=$(name_uuid "package $content")

# wixl stamps the summary information with the time it runs.
TZ=UTC faketime -f "$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')" \
  wixl --arch x64 -D Win64=yes -D Scope="$scope" -D Version="$version" -D ProductCode="$product_code" \
  -D ProgramFolder="$(realpath --relative-to=. "$program")" -o "$package" quorix.wxs "$files"
# wixl (up to msitools 0.101 at least) ignores the Package element's Id and draws the package
# code at random; it is a string of fixed length in the summary information, replaced in place.
drawn=$(msiinfo suminfo "$package" | sed -n 's/^Revision number (UUID): //p')
perl -0777 -pi -e "s/\Q$drawn\E/{$package_code}/" "$package"
