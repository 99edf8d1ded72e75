#!/usr/bin/env bash
# Makes the Wine prefix that the windows tests copy, once per run: a new 64-bit prefix in the
# folder given, which an older one there gives way to. Wine needs no X display for it.
# Arguments: the prefix's folder, wine64, wineserver.
set -euo pipefail
prefix=$1
wine64=$2
wineserver=$3

export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
# Neither Mono nor Gecko, which Wine would offer to download, nor menu entries for the prefix's
# programs in the user's home.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$(dirname "$prefix")"

make_prefix() {
  local status=0
  rm -rf "$prefix"
  env -u DISPLAY "$wine64" wineboot --init >"$prefix.log" 2>&1 || status=$?
  "$wineserver" -w
  [ "$status" -eq 0 ] && [ -f "$prefix/system.reg" ]
}

# Once, in a full parallel test run, wineboot ended with 1 after updating the prefix, start.exe
# reporting "ShellExecuteEx failed: Internal error"; it never did alone. A second try makes the
# prefix anew.
if ! make_prefix; then
  echo "wineboot failed once; making the prefix again. Its output:" >&2
  cat "$prefix.log" >&2
  if ! make_prefix; then
    echo "FAIL: wineboot made no prefix in $prefix, twice:" >&2
    cat "$prefix.log" >&2
    exit 1
  fi
fi
echo "Wine prefix made in $prefix"
