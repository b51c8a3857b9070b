#!/usr/bin/env bash
# Tests the Windows program whole, under Wine on a virtual display. It starts and shows its
# window. Lookups through a local registry stand-in (the proxy of the prefix's Internet settings)
# write c:\<address>.txt in the ANSI code page and open it in notepad: of each registry, through
# a redirect, over https after a redirect, of a packed page, of pages in legacy charsets and of
# an address with a blank. Where the root of drive C refuses new files, as it does on Windows
# for all but elevated programs, the report goes to the user's Documents folder. A server error,
# a certificate for another host and a page over the size limit give the failure report and
# leave the window ready for the next lookup; the program's peak memory is printed around them.
# An earlier report that another program holds for a moment is replaced once it lets go; one it
# holds for longer fails the lookup and stays as it was, with nothing beside it.
# Last, behind a proxy that wants credentials, the dialog asks for them once.
#
#   tests/windows/e2e.sh PROGRAM_FOLDER TEST_SERVER TRUST_TOOL HOLD_TOOL SCREENSHOT_FOLDER
#
# TEST_SERVER is quorix_test_server built for this machine, TRUST_TOOL and HOLD_TOOL the Windows
# build's quorix_trust_authority.exe and quorix_hold_file.exe.
set -euo pipefail
program=$(realpath "$1")
test_server=$(realpath "$2")
trust_tool=$(realpath "$3")
hold_tool=$(realpath "$4")
mkdir -p "$5"
shots=$(realpath "$5")
source "$(dirname "$0")/session.sh"
pages=$here/../pages

start_session
trust_test_authority "$trust_tool"
query='/perl/whois?form_type=simple&full_query_string=&searchtext='
start_tls_server registries "193.0.0.8=$here/ripe-193.0.0.1.html"
start_tls_server other-host "193.0.0.9=$here/ripe-193.0.0.1.html"
# One page in two legacy charsets; all its letters exist in windows-1252, so the report shows
# whether the page was decoded.
for charset in iso-8859-15 macintosh; do
  iconv -f UTF-8 -t "$charset" "$here/ripe-legacy.html" >"$work/ripe-$charset.html"
done
start_test_server \
  "193.0.0.1=$here/ripe-193.0.0.1.html" \
  "128.0.0.1=$pages/arin.html" \
  "202.1.1.1=$pages/apnic-latin1.html;charset=iso-8859-1" \
  "%2061.1.1.1=$pages/apnic-latin1.html;charset=iso-8859-1" \
  "193.0.0.3=redirect:/whois/moved" "/whois/moved=$here/ripe-193.0.0.1.html" \
  "193.0.0.4=deflate:$here/ripe-193.0.0.1.html" \
  "193.0.0.5=$work/ripe-iso-8859-15.html;charset=iso-8859-15" \
  "193.0.0.6=$work/ripe-macintosh.html;charset=macintosh" \
  "193.0.0.8=redirect:https://www.ripe.net:$(port_of registries)${query}193.0.0.8" \
  "193.0.0.9=redirect:https://www.ripe.net:$(port_of other-host)${query}193.0.0.9" \
  "193.0.0.2=500" \
  "193.0.0.7=endless"

start_quorix "$program/quorix.exe"
shoot window
# The window's look comes from Qt's plugin of the Vista and Windows 11 styles, linked into
# quorix.exe.
check "the program holds its Windows style plugin" grep -qaF QModernWindowsStylePlugin "$program/quorix.exe"

# What a lookup covers | the address typed | its record, in reports/. The Greek letter of the
# RIPE page has no place in windows-1252.
while IFS='|' read -r -u 3 what address record; do
  look_up "$address"
  check_report "$what" "$address" "$here/reports/$record.txt"
done 3<<'EOF'
RIPE, a UTF-8 page|193.0.0.1|ripe
ARIN|128.0.0.1|arin
APNIC, a Latin-1 page|202.1.1.1|apnic
a blank in front of the address| 61.1.1.1|apnic
a redirect|193.0.0.3|ripe
https after a redirect from http|193.0.0.8|ripe
a deflated page|193.0.0.4|ripe
an ISO-8859-15 page|193.0.0.5|legacy
a macintosh page|193.0.0.6|legacy
EOF

# The failure report, as a user copies it out of its box.
failure_report() {
  xdotool windowactivate --sync "$(window_id '^Quorix$')" key ctrl+c
  sleep 0.5
  xclip -o -selection clipboard
}
quorix=$(pgrep -f 'quorix\.exe' | head -1)
peak_memory() { awk '/^VmHWM/ { printf "peak memory of quorix.exe: %.0f MiB\n", $2 / 1024 }' "/proc/$quorix/status"; }
peak_memory

# What a lookup covers | the address typed | the failure's description
while IFS='|' read -r -u 3 what address description; do
  look_up "$address"
  check "$what: gives the failure report" wait_for 60 window_shows '^Quorix$'
  sleep 1
  shoot "failure-$address"
  check "$what: the report says so" grep -qF "Error Description : $description" <(failure_report)
  xdotool windowactivate --sync "$(window_id '^Quorix$')" key Return
  check "$what: the failure report closes" \
    wait_for 10 bash -c "! xdotool search --name '^Quorix\$' >/dev/null"
  peak_memory
done 3<<'EOF'
a server error|193.0.0.2|The server www.ripe.net answered 500 Error
a certificate for another host|193.0.0.9|The page from www.ripe.net was not loaded: its certificate is for another host.
a page over 32 MiB|193.0.0.7|The page from www.ripe.net is larger than 32 MiB.
EOF

sleep 1
shoot ready
rm -f "$(report_of 193.0.0.1)"
look_up 193.0.0.1
check "after the failures the window looks up again" wait_for 30 test -s "$(report_of 193.0.0.1)"
wait_for 30 window_shows '193\.0\.0\.1\.txt' && sleep 1
shoot again
xdotool windowactivate --sync "$(window_id '193\.0\.0\.1\.txt')" key alt+F4

root_files=$(ls -A "$WINEPREFIX/drive_c")
root_refuses
look_up 193.0.0.1
check_report "the root of drive C refusing files" 193.0.0.1 "$here/reports/ripe.txt"
check "the root of drive C refusing files: nothing new is there" \
  test "$(ls -A "$WINEPREFIX/drive_c")" = "$root_files"
root_accepts

# Another program holds the earlier report open, sharing reading only, as virus scanners, sync
# clients and the search indexer do for a moment after a file changes. Quorix waits a hold out for
# about two seconds; a longer one fails the lookup and leaves the earlier report as it was.
earlier_report() { printf 'inetnum: an earlier report\r\n' >"$(report_of 193.0.0.1)"; }
hold_report() { # for how long, in ms
  "${wine[@]}" "$hold_tool" "$("${wine[@]}" winepath -w "$(report_of 193.0.0.1)" 2>/dev/null)" \
    "$1" >"$work/hold.out" 2>&1 &
  hold=$!
  wait_for 10 grep -q '^held' "$work/hold.out"
}
earlier_report
hold_report 2000
look_up 193.0.0.1
# The earlier report is there from the start: the new one replaces it once the hold ends.
wait_for 10 not grep -qF 'an earlier report' "$(report_of 193.0.0.1)" || true
check_report "the earlier report held for 2 s from before the lookup" 193.0.0.1 "$here/reports/ripe.txt"
wait "$hold"
earlier_report
hold_report 6000
look_up 193.0.0.1
check "the earlier report held for 6 s: gives the failure report" wait_for 60 window_shows '^Quorix$'
sleep 1
shoot failure-held-report
check "the earlier report held for 6 s: the report says so" grep -qF \
  'Error Description : The report file c:\193.0.0.1.txt could not be saved: Access denied.' \
  <(failure_report)
xdotool windowactivate --sync "$(window_id '^Quorix$')" key Return
check "the earlier report held for 6 s: the earlier report is as it was" \
  cmp "$(report_of 193.0.0.1)" <(printf 'inetnum: an earlier report\r\n')
check "the earlier report held for 6 s: nothing is left beside it" \
  test -z "$(find "$reports" -maxdepth 1 -name '193.0.0.1.txt?*')"
check "the earlier report held for 6 s: no editor opens" not window_shows '193\.0\.0\.1\.txt'
wait "$hold"

# Behind a proxy that wants Basic credentials: Quorix asks for them once, in its dialog.
xdotool windowactivate --sync "$window" key alt+F4
wait_for 30 bash -c '! pgrep -f "quorix\.exe" >/dev/null'
start_test_server --proxy-credentials ann:s3cr3t "193.0.0.1=$here/ripe-193.0.0.1.html"
start_quorix "$program/quorix.exe"
rm -f "$(report_of 193.0.0.1)"
look_up 193.0.0.1
check "the proxy's credentials are asked for" wait_for 30 window_shows '^Quorix$'
sleep 1
shoot proxy-credentials
xdotool windowactivate --sync "$(window_id '^Quorix$')"
xdotool type ann
xdotool key Tab
xdotool type s3cr3t
xdotool key Return
check_report "behind a proxy that wants credentials" 193.0.0.1 "$here/reports/ripe.txt"
rm -f "$(report_of 193.0.0.1)"
look_up 193.0.0.1
check "the next lookup is not asked again" wait_for 30 test -s "$(report_of 193.0.0.1)"
check "the next lookup showed no dialog" bash -c "! xdotool search --name '^Quorix\$' >/dev/null"

summary
