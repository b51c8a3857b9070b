#!/usr/bin/env bash
# Runs a cross-built Qt test under Wine and prints its log. Qt Test on Windows sends a log meant
# for the console to the debugger instead, and Wine's server keeps a program's output open after
# the program ends, so the log goes through a file.
#
#   tests/windows/run-test.sh TEST.exe [ARGUMENTS...]
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
/usr/lib/wine/wine64 "$@" -o "$log,txt" >/dev/null 2>&1
status=$?
cat "$log"
# A crash leaves the log cut short; the status says how it ended.
((status == 0)) || echo "$(basename "$1") ended with status $status"
exit "$status"
