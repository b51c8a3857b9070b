# PASS/FAIL checks and waits shared by the scripts that test what users get (the Windows program
# under Wine, the .deb in clean Debian environments). Sourced.
# shellcheck shell=bash

passed=0
failed=0
check() { # description, then the test command
  local what=$1
  shift
  if "$@"; then
    echo "PASS: $what"
    passed=$((passed + 1))
  else
    echo "FAIL: $what"
    failed=$((failed + 1))
  fi
}
not() { ! "$@"; }
# The last line, and the exit status: whether all passed.
summary() {
  echo "$passed passed, $failed failed"
  ((failed == 0))
}

# Waits up to $1 seconds for a command to succeed.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}
