#!/usr/bin/env bash
# scripts/test's order and its stops, in a copy of the tree where every part it runs (the set-up,
# the Windows, web and fuzz builds, CTest) is a stand-in that records its call and fails when
# the call matches the case's pattern: the quick tests come right after the Linux build and a
# failure there ends the command; a later part's failure leaves the rest running (the 1.8.0 fuzz
# corpus after a failed 1.7.8 build, the other tests without the Windows tests after a failed
# Windows build) and fails the command at the end.
# Argument: the source folder.
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

tree=$work/tree
mkdir -p "$tree/scripts" "$tree/tests/reliability" "$work/bin"
cp "$source/scripts/test" "$tree/scripts/"
# A stand-in: records "NAME ARGUMENTS" (the set-up with its build folder and options) and fails
# when that line matches FAIL.
stand_in() {
  cat >"$1" <<'EOF'
#!/usr/bin/env bash
call="$(basename "$0") $*"
[ "$(basename "$0")" != setup ] || call="setup ${BUILD_DIR:-build} ${CMAKE_OPTIONS:-}"
echo "$call" >>"$CALLS"
[ -z "$FAIL" ] || ! [[ $call =~ $FAIL ]]
EOF
  chmod +x "$1"
}
for name in setup package-windows package-web web-test-tools build-fuzz; do
  stand_in "$tree/scripts/$name"
done
stand_in "$work/bin/ctest"
printf '#!/bin/sh\nexec "$@"\n' >"$tree/tests/reliability/with-sanitizer-options"
chmod +x "$tree/tests/reliability/with-sanitizer-options"

declare -A step=(
  [setup]="setup build "
  [unit]="ctest --test-dir build --output-on-failure -j2 -L ^unit$"
  [quick]="ctest --test-dir build --output-on-failure -j2 -L ^(gl|scripts)$"
  [windows]="package-windows "
  [web]="package-web "
  [tools]="web-test-tools "
  [others]="ctest --test-dir build --output-on-failure -j2 -LE ^(unit|gl|scripts|large-corpus)$"
  [others-no-windows]="ctest --test-dir build --output-on-failure -j2 -LE ^(unit|gl|scripts|large-corpus|windows)$"
  [sanitize]="setup build-sanitize -DSANITIZE=ON"
  [sanitize-tests]="ctest --test-dir build-sanitize --output-on-failure -j2 -LE large-corpus"
  [fuzz1]="build-fuzz 1.7.8"
  [fuzz1-tests]="ctest --test-dir build-fuzz --output-on-failure -j2 -L fuzz"
  [fuzz2]="build-fuzz 1.8.0"
  [fuzz2-tests]="ctest --test-dir build-fuzz-1.8.0 --output-on-failure -j2 -L fuzz"
)
later="sanitize sanitize-tests fuzz1 fuzz1-tests fuzz2 fuzz2-tests"

# Each case: what fails (a pattern of the failing call, or nothing), the exit code, the failed
# part's report, and the calls made, in order.
cases=(
  ";0;;setup unit quick windows web tools others $later"
  "^setup build ;1;Linux build;setup"
  "-L \\^unit;1;unit tests;setup unit"
  "-L \\^\\(gl;1;quick Linux tests;setup unit quick"
  "^package-windows;1;Windows build;setup unit quick windows web tools others-no-windows $later"
  "^build-fuzz 1.7.8;1;fuzz corpora, DevIL 1.7.8;setup unit quick windows web tools others sanitize sanitize-tests fuzz1 fuzz2 fuzz2-tests"
  "build-sanitize --output;1;sanitizer tests;setup unit quick windows web tools others $later"
)
for case in "${cases[@]}"; do
  IFS=';' read -r pattern code report calls <<<"$case"
  : >"$work/calls"
  status=0
  CALLS=$work/calls FAIL=$pattern JOBS=2 PATH="$work/bin:$PATH" "$tree/scripts/test" \
    >"$work/out" 2>&1 || status=$?
  expected=$(for name in $calls; do echo "${step[$name]}"; done)
  [ "$(cat "$work/calls")" = "$expected" ] ||
    fail "with '$pattern' failing the calls were:$(printf '\n%s' "$(cat "$work/calls")")"
  [ "$status" -eq "$code" ] || fail "with '$pattern' failing the exit code was $status, not $code"
  if [ -n "$report" ]; then
    grep -q "^test: $report.* FAILED in [0-9]* s$" "$work/out" ||
      fail "with '$pattern' failing no report of '$report' failing: $(cat "$work/out")"
  fi
done
echo "scripts/test stops after a failed build or quick test and runs every later part after a later failure."
