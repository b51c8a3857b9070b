#!/usr/bin/env bash
# Tests the Windows installers under Wine, in a fresh prefix on a virtual display. A quiet install
# of the package for all users puts the program into Program Files\Quorix, a shortcut into the
# Start menu and an entry into Apps & features; the shortcut starts the installed program, which
# looks an address up over https after a redirect from http, with the root of drive C refusing new
# files as Windows' does. A later version replaces it and leaves one entry, the earlier one is then
# refused with a message, and removing Quorix leaves nothing of it behind. The package for the
# current user asks for no elevation and does the same in the user's own folders, with nothing
# for all users. Packed again, the folder gives the same packages; other contents or the other
# scope give other package and product codes.
#
#   tests/windows/msi.sh PACKAGE USER_PACKAGE PROGRAM_FOLDER TEST_SERVER TRUST_TOOL SCREENSHOT_FOLDER
#
# PROGRAM_FOLDER is the folder the packages were built from; TEST_SERVER and TRUST_TOOL are as for
# e2e.sh.
set -euo pipefail
package=$(realpath "$1")
user_package=$(realpath "$2")
program=$(realpath "$3")
test_server=$(realpath "$4")
trust_tool=$(realpath "$5")
mkdir -p "$6"
shots=$(realpath "$6")
source "$(dirname "$0")/session.sh"

installed="$WINEPREFIX/drive_c/Program Files/Quorix"
version=$(msiinfo export "$package" Property | tr -d '\r' | sed -n 's/^ProductVersion\t//p')

# The product codes of the Quorix entries in Apps & features: the machine's and the user's
# uninstall keys named Quorix. Wine 10's uninstaller --list writes nothing into a pipe.
products() {
  local hive
  for hive in HKLM HKCU; do
    "${wine[@]}" reg query "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s 2>/dev/null
  done | tr -d '\r' | awk '/^HKEY_/ { n = split($0, part, "\\\\"); key = part[n] }
                           /^ *DisplayName +REG_SZ +Quorix$/ { print key }'
}
# A value of the Quorix entry, in whichever hive Wine keeps it.
entry_value() {
  local hive
  for hive in HKCU HKLM; do
    "${wine[@]}" reg query "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$(products)" \
      /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
  done | head -1
}
one_entry_of() { [ "$(products | wc -l)" -eq 1 ] && [ "$(entry_value DisplayVersion)" = "$1" ]; }
# Start-menu shortcuts named Quorix, for the user or for all users.
shortcuts() { find "$WINEPREFIX/drive_c" -path '*/Start Menu/*' -iname 'quorix*.lnk'; }
in_the_users_start_menu() { shortcuts | grep -q '/users/[^/]*/AppData/Roaming/'; }
# Where Windows Installer registers the products of all users, and those of the current user.
machine_products='HKLM\Software\Classes\Installer\Products'
user_products='HKCU\Software\Microsoft\Installer\Products'
registered_in() {
  "${wine[@]}" reg query "$1" /s 2>/dev/null | tr -d '\r' | grep -qE '^ *ProductName +REG_SZ +Quorix$'
}
# The icon Apps & features shows for a product registered where given.
product_icon() {
  "${wine[@]}" reg query "$1" /s | tr -d '\r' | sed -n 's/^ *ProductIcon *REG_SZ *//p'
}
# Whether a package's summary says that it needs no elevated privileges.
needs_no_elevation() {
  local word_count
  word_count=$(msiinfo suminfo "$1" | sed -n 's/^Source: \([0-9]*\).*/\1/p')
  ((word_count & 8))
}
installs_for_all_users() { msiinfo export "$1" Property | grep -q '^ALLUSERS'; }
msiexec() { "${wine[@]}" msiexec "$@" >>"$work/msiexec.log" 2>&1; }
windows_path() { "${wine[@]}" winepath -w "$1" 2>/dev/null; }

# A quiet install of a package into the folder given, registered where given, and what it put
# where.
check_install() {
  local package=$1 folder=$2 registry=$3
  check "a quiet install of $(basename "$package") succeeds" msiexec /i "$package" /qn
  check "$(windows_path "$folder") holds the program as it was packed" diff -r "$program" "$folder"
  check "Apps & features lists Quorix $version once" one_entry_of "$version"
  check "the product is registered in $registry" registered_in "$registry"
  # The value | what the entry must say
  while IFS='|' read -r -u 3 name expected; do
    check "the entry's $name is $expected" test "$(entry_value "$name")" = "$expected"
  done 3<<EOF
DisplayName|Quorix
Publisher|Corvanne Technologies
URLInfoAbout|http://www.corvanne.example/softwareDevel/quorixIndex.htm
EOF
  check "the entry shows the program's icon" \
    cmp "$("${wine[@]}" winepath -u "$(product_icon "$registry")" 2>/dev/null)" \
    "$here/../../ui/icons/quorix.ico"
  check "the Start menu has one Quorix shortcut" test "$(shortcuts | wc -l)" -eq 1
}

# The shortcut starts the program installed in the folder given, which looks an address up over
# https after a redirect from http, with the root of drive C refusing new files, and ends when its
# window closes.
check_installed_program() {
  start_quorix start /unix "$(shortcuts | head -1)"
  check "the shortcut starts the installed program" grep -qziF "$(windows_path "$1")\\quorix.exe" \
    /proc/"$(pgrep -f 'quorix\.exe' | head -1)"/cmdline
  root_refuses
  look_up 193.0.0.1
  check_report "the installed program, over https, the root refusing files" 193.0.0.1 \
    "$here/reports/ripe.txt"
  root_accepts
  xdotool windowactivate --sync "$window" key alt+F4
  check "the program ends when its window closes" \
    wait_for 30 bash -c '! pgrep -f "quorix\.exe" >/dev/null'
}

# A later version of the same scope replaces the earlier one in the folder given.
check_upgrade() {
  local later=$1 folder=$2
  check "a quiet install of $(basename "$later") succeeds" msiexec /i "$later" /qn
  check "Apps & features lists only Quorix $later_version" one_entry_of "$later_version"
  check "$(windows_path "$folder") holds the later program" diff -r "$work/later" "$folder"
  check "the Start menu still has one Quorix shortcut" test "$(shortcuts | wc -l)" -eq 1
}

# Removing Quorix leaves nothing of it behind.
check_removal() {
  local folder=$1 hive
  check "removing Quorix succeeds" msiexec /x "$(products)" /qn
  check "Apps & features no longer lists Quorix" test -z "$(products)"
  check "the program's folder is gone" test ! -e "$folder"
  check "the Start-menu shortcut is gone" test -z "$(shortcuts)"
  for hive in HKLM HKCU; do
    "${wine[@]}" reg export "$hive" "$work/$hive.reg" /y >/dev/null 2>&1
    check "$hive holds nothing of Quorix" \
      bash -c "! iconv -f UTF-16 -t UTF-8 '$work/$hive.reg' | grep -qiE 'quorix|corvanne'"
  done
}

start_session

check_install "$package" "$installed" "$machine_products"

# Wine's explorer showing the shortcut in its Start-menu folder.
shortcut=$(shortcuts | head -1)
"${wine[@]}" explorer "$(windows_path "$(dirname "$shortcut")")" >/dev/null 2>&1 &
if wait_for 30 window_shows '^Programs$'; then
  sleep 2
  shoot start-menu
  xdotool windowclose "$(window_id '^Programs$')"
fi

trust_test_authority "$trust_tool"
start_tls_server registries "193.0.0.1=$here/ripe-193.0.0.1.html"
start_test_server "193.0.0.1=redirect:https://www.ripe.net:$(port_of registries)/perl/whois?form_type=simple&full_query_string=&searchtext=193.0.0.1"
check_installed_program "$installed"

# A later version: the same program with a file more, so that its files can be told apart.
later_version=${version%.*}.$((${version##*.} + 1))
cp -r "$program" "$work/later"
echo "$later_version" >"$work/later/later.txt"
"$here/../../packaging/lib/windows-msi.sh" "$work/later" "$later_version" "$work/later.msi"
check_upgrade "$work/later.msi" "$installed"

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

check_removal "$installed"

# For the current user alone. Wine lets every program do what an administrator may, so what lets
# a standard user install it is checked in the package: it asks for no elevation and installs
# nothing for all users.
local_app_data=$("${wine[@]}" winepath -u "$("${wine[@]}" cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')" 2>/dev/null)
user_installed=$local_app_data/Programs/Quorix
check "the package for the current user needs no elevation" needs_no_elevation "$user_package"
check "the package for the current user does not install for all users" \
  not installs_for_all_users "$user_package"
check_install "$user_package" "$user_installed" "$user_products"
check "nothing is in Program Files" test ! -e "$installed"
check "the product is not registered for all users" not registered_in "$machine_products"
check "the shortcut is in the user's own Start menu" in_the_users_start_menu
check_installed_program "$user_installed"
"$here/../../packaging/lib/windows-msi.sh" "$work/later" "$later_version" "$work/later-user.msi" perUser
check_upgrade "$work/later-user.msi" "$user_installed"
check_removal "$user_installed"
check "the user's programs folder, which Quorix alone held, is gone too" \
  test ! -e "$local_app_data/Programs"

# The same folder and version give the same package; other contents, with or without another
# version, and the other scope give other codes, which is how Windows Installer tells packages
# and products apart.
msi_build() { "$here/../../packaging/lib/windows-msi.sh" "$@" >/dev/null; }
package_code() { msiinfo suminfo "$1" | sed -n 's/^Revision number (UUID): //p'; }
product_code() { msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'; }
msi_build "$program" "$version" "$work/again.msi"
check "the program folder packed again is the same package, byte for byte" \
  cmp -s "$package" "$work/again.msi"
msi_build "$program" "$version" "$work/again-user.msi" perUser
check "packed again for the current user, it is the same package, byte for byte" \
  cmp -s "$user_package" "$work/again-user.msi"
msi_build "$work/later" "$version" "$work/other.msi"
# The package | how it differs from the first
while IFS='|' read -r -u 3 other how; do
  for code in package_code product_code; do
    check "$how: the ${code/_/ } is another" test "$($code "$other")" != "$($code "$package")"
  done
done 3<<EOF
$work/later.msi|$later_version with a file more
$work/other.msi|$version with a file more
$user_package|$version for the current user
EOF

summary
