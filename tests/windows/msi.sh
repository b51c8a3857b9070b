#!/usr/bin/env bash
# Tests the Windows installer under Wine, in a fresh prefix on a virtual display. A quiet install
# puts the program into Program Files\Quorix, a shortcut into the Start menu and an entry into
# Apps & features; the shortcut starts the installed program, which looks an address up over https
# after a redirect from http, with the root of drive C refusing new files as Windows' does. A later
# version replaces it and leaves one entry, the earlier one is then refused with a message, and
# removing Quorix leaves nothing of it behind. Packed again, the folder gives the same package;
# other contents give other package and product codes.
#
#   tests/windows/msi.sh PACKAGE PROGRAM_FOLDER TEST_SERVER TRUST_TOOL SCREENSHOT_FOLDER
#
# PROGRAM_FOLDER is the folder the package was built from; TEST_SERVER and TRUST_TOOL are as for
# e2e.sh.
set -euo pipefail
package=$(realpath "$1")
program=$(realpath "$2")
test_server=$(realpath "$3")
trust_tool=$(realpath "$4")
mkdir -p "$5"
shots=$(realpath "$5")
source "$(dirname "$0")/session.sh"

installed="$WINEPREFIX/drive_c/Program Files/Quorix"
version=$(msiinfo export "$package" Property | tr -d '\r' | sed -n 's/^ProductVersion\t//p')

# The product codes of the Quorix entries in Apps & features.
products() { "${wine[@]}" uninstaller --list | tr -d '\r' | sed -n 's/|||Quorix$//p'; }
# A value of the Quorix entry.
entry_value() {
  "${wine[@]}" reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$(products)" \
    /v "$1" | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}
one_entry_of() { [ "$(products | wc -l)" -eq 1 ] && [ "$(entry_value DisplayVersion)" = "$1" ]; }
# Start-menu shortcuts named Quorix, for the user or for all users.
shortcuts() { find "$WINEPREFIX/drive_c" -path '*/Start Menu/*' -iname 'quorix*.lnk'; }
# The icon Apps & features shows for an installed package.
product_icon() {
  "${wine[@]}" reg query 'HKLM\Software\Classes\Installer\Products' /s | tr -d '\r' |
    sed -n 's/^ *ProductIcon *REG_SZ *//p'
}
msiexec() { "${wine[@]}" msiexec "$@" >>"$work/msiexec.log" 2>&1; }

start_session

check "a quiet install succeeds" msiexec /i "$package" /qn
check "Program Files\\Quorix holds the program as it was packed" diff -r "$program" "$installed"
check "Apps & features lists Quorix $version once" one_entry_of "$version"
# The value | what the entry must say
while IFS='|' read -r -u 3 name expected; do
  check "the entry's $name is $expected" test "$(entry_value "$name")" = "$expected"
done 3<<EOF
DisplayName|Quorix
Publisher|Corvanne Technologies
URLInfoAbout|http://www.corvanne.example/softwareDevel/quorixIndex.htm
EOF
check "the entry shows the program's icon" \
  cmp "$("${wine[@]}" winepath -u "$(product_icon)" 2>/dev/null)" "$here/../../ui/icons/quorix.ico"
check "the Start menu has one Quorix shortcut" test "$(shortcuts | wc -l)" -eq 1

# Wine's explorer showing the shortcut in its Start-menu folder.
shortcut=$(shortcuts | head -1)
"${wine[@]}" explorer "$("${wine[@]}" winepath -w "$(dirname "$shortcut")" 2>/dev/null)" >/dev/null 2>&1 &
if wait_for 30 window_shows '^Programs$'; then
  sleep 2
  shoot start-menu
  xdotool windowclose "$(window_id '^Programs$')"
fi

trust_test_authority "$trust_tool"
start_tls_server registries "193.0.0.1=$here/ripe-193.0.0.1.html"
start_test_server "193.0.0.1=redirect:https://www.ripe.net:$(port_of registries)/perl/whois?form_type=simple&full_query_string=&searchtext=193.0.0.1"
start_quorix start /unix "$shortcut"
check "the shortcut starts the installed program" \
  grep -qzF 'C:\Program Files\Quorix\quorix.exe' /proc/"$(pgrep -f 'quorix\.exe' | head -1)"/cmdline
root_refuses
look_up 193.0.0.1
check_report "the installed program, over https, the root refusing files" 193.0.0.1 \
  "$here/reports/ripe.txt"
root_accepts
xdotool windowactivate --sync "$window" key alt+F4
check "the program ends when its window closes" \
  wait_for 30 bash -c '! pgrep -f "quorix\.exe" >/dev/null'

# A later version: the same program with a file more, so that its files can be told apart.
later_version=${version%.*}.$((${version##*.} + 1))
cp -r "$program" "$work/later"
echo "$later_version" >"$work/later/later.txt"
"$here/../../scripts/windows-msi.sh" "$work/later" "$later_version" "$work/later.msi"
check "a quiet install of $later_version succeeds" msiexec /i "$work/later.msi" /qn
check "Apps & features lists only Quorix $later_version" one_entry_of "$later_version"
check "Program Files\\Quorix holds the later program" diff -r "$work/later" "$installed"
check "the Start menu still has one Quorix shortcut" test "$(shortcuts | wc -l)" -eq 1

# The earlier version, installed as a user does, with its window. Wine's installer shows the
# message in a box of its own, which its trace records.
WINEDEBUG=trace+msgbox "${wine[@]}" msiexec /i "$package" >/dev/null 2>"$work/downgrade.log" &
downgrade=$!
check "installing $version over $later_version shows a message" \
  wait_for 60 window_shows '^Install Failed$'
sleep 1
shoot downgrade-refused
check "the message says a later version is installed" grep -qF \
  '"A later version of Quorix is already installed. Remove it first to install this one."' \
  "$work/downgrade.log"
xdotool windowactivate --sync "$(window_id '^Install Failed$')" key Return
status=0
wait "$downgrade" || status=$?
check "the install of $version fails" test "$status" -ne 0
check "Quorix $later_version stays installed" one_entry_of "$later_version"

check "removing Quorix succeeds" msiexec /x "$(products)" /qn
check "Apps & features no longer lists Quorix" test -z "$(products)"
check "Program Files\\Quorix is gone" test ! -e "$installed"
check "the Start-menu shortcut is gone" test -z "$(shortcuts)"
for hive in HKLM HKCU; do
  "${wine[@]}" reg export "$hive" "$work/$hive.reg" >/dev/null 2>&1
  check "$hive holds nothing of Quorix" \
    bash -c "! iconv -f UTF-16 -t UTF-8 '$work/$hive.reg' | grep -qiE 'quorix|corvanne'"
done

# The same folder and version give the same package; other contents, with or without another
# version, give other codes, which is how Windows Installer tells packages and products apart.
msi_build() { "$here/../../scripts/windows-msi.sh" "$@" >/dev/null; }
package_code() { msiinfo suminfo "$1" | sed -n 's/^Revision number (UUID): //p'; }
product_code() { msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'; }
msi_build "$program" "$version" "$work/again.msi"
check "the program folder packed again is the same package, byte for byte" \
  cmp -s "$package" "$work/again.msi"
msi_build "$work/later" "$version" "$work/other.msi"
# The package | how it differs from the first
while IFS='|' read -r -u 3 other how; do
  for code in package_code product_code; do
    check "$how: the ${code/_/ } is another" test "$($code "$other")" != "$($code "$package")"
  done
done 3<<EOF
$work/later.msi|$later_version with a file more
$work/other.msi|$version with a file more
EOF

summary
