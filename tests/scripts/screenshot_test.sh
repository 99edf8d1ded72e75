#!/usr/bin/env bash
# scripts/screenshot on an X server of its own (scripts/with-xvfb), run from folders of the test's
# own where build/earth-demo starts the demo, or something in its place: a demo that shows its
# first frame late is still pictured; one that never draws is ended, and the screenshot fails
# with a line that says so; one that cannot load its images ends it with its error line and exit
# code. No picture is left where there was nothing to picture.
# Arguments: the demo program, the source folder.
set -euo pipefail
program=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Runs scripts/screenshot in the folder $work/NAME, where build/earth-demo is a shell script of
# the lines given. Leaves the exit code in status and the output in $work/NAME/out.
shoot() {
  local folder=$work/$1
  shift
  mkdir -p "$folder/build"
  printf '%s\n' '#!/bin/sh' "$@" >"$folder/build/earth-demo"
  chmod +x "$folder/build/earth-demo"
  status=0
  (cd "$folder" && "$source/scripts/with-xvfb" 640x480 "$source/scripts/screenshot" shot.png) \
    >"$folder/out" 2>&1 || status=$?
}

mkdir -p "$work/late"
ln -s "$source/data" "$work/late/data"
shoot late 'sleep 4' "exec '$program' \"\$@\""
[ "$status" -eq 0 ] || fail "a demo that starts 4 s late: exit code $status: $(cat "$work/late/out")"
brightest=$(pngtopnm "$work/late/shot.png" | pamsumm -max -brief)
[ "$brightest" -gt 0 ] || fail "a demo that starts 4 s late is pictured all black"

# The wait shortened: only its end is under test.
SCREENSHOT_WAIT_S=2 shoot never 'echo $$ >pid' 'exec sleep 600'
[ "$status" -eq 1 ] || fail "a demo that never draws: exit code $status"
grep -q '^screenshot: the demo drew no frame within 2 s$' "$work/never/out" ||
  fail "a demo that never draws: $(cat "$work/never/out")"
! kill -0 "$(cat "$work/never/pid")" 2>/dev/null || fail "a demo that never draws is left running"
[ ! -e "$work/never/shot.png" ] || fail "a demo that never draws leaves a picture"

shoot no-data "exec '$program' \"\$@\""
[ "$status" -eq 1 ] || fail "a demo without data/: exit code $status"
grep -q '^Error loading image: data/atmosphere.png$' "$work/no-data/out" ||
  fail "a demo without data/: $(cat "$work/no-data/out")"
[ ! -e "$work/no-data/shot.png" ] || fail "a demo without data/ leaves a picture"
echo "The screenshot waits for a late first frame, and fails for a demo that draws none or ends."
