#!/usr/bin/env bash
# scripts/wait-for-apt with the real apt-get and dpkg, on state folders of the test's own that no
# other process uses: a command refused because another process holds its lock (apt-get update
# the lists' lock, dpkg the frontend lock) waits, names the holder and succeeds once the lock is
# free; one that fails for another reason fails at once with its own message and exit code.
# Argument: the source folder.
set -euo pipefail
wait_for_apt=$1/scripts/wait-for-apt
work=$(mktemp -d)
holder=
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/sources.list.d" \
  "$work/dpkg/updates" "$work/dpkg/info"
: >"$work/sources.list"
: >"$work/dpkg/status"
apt=(apt-get -o "Dir::State::Lists=$work/lists" -o "Dir::State::status=$work/dpkg/status"
  -o "Dir::Cache=$work/cache" -o "Dir::Etc::SourceList=$work/sources.list"
  -o "Dir::Etc::SourceParts=$work/sources.list.d")
dpkg=(dpkg --admindir="$work/dpkg")

# Holds FILE for 3 s with the record lock apt and dpkg take, from a process in the background
# (holder), and returns once it is held.
hold_lock() {
  rm -f "$work/held"
  /usr/bin/python3 -c 'import fcntl, sys, time
lock = open(sys.argv[1], "a")
fcntl.lockf(lock, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
time.sleep(3)' "$1" "$work/held" &
  holder=$!
  until [ -e "$work/held" ]; do sleep 0.05; done
}

# The command, run while LOCK is held, succeeds after a line that names the holder's process.
check_waits() {
  local lock=$1
  shift
  hold_lock "$lock"
  "$wait_for_apt" "$@" >"$work/out" 2>&1 || fail "$* failed while $lock was held: $(cat "$work/out")"
  grep -q "^Waiting up to 10 minutes for apt's lock: .*\b$holder\b" "$work/out" ||
    fail "$* did not say that it waits for process $holder: $(cat "$work/out")"
  wait "$holder"
  holder=
}
check_waits "$work/lists/lock" "${apt[@]}" update
check_waits "$work/dpkg/lock-frontend" "${dpkg[@]}" --purge absent-package

status=0
"$wait_for_apt" "${apt[@]}" --simulate install absent-package >"$work/out" 2>&1 || status=$?
[ "$status" -eq 100 ] || fail "installing an unknown package: exit code $status: $(cat "$work/out")"
grep -q '^E: Unable to locate package absent-package$' "$work/out" ||
  fail "installing an unknown package does not say so: $(cat "$work/out")"
! grep -q Waiting "$work/out" || fail "installing an unknown package waited: $(cat "$work/out")"
echo "apt-get and dpkg wait for a lock another process holds; another failure fails at once."
