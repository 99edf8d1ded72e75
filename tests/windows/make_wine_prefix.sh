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
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
status=0
env -u DISPLAY "$wine64" wineboot --init >"$prefix.log" 2>&1 || status=$?
"$wineserver" -w
if [ "$status" -ne 0 ] || [ ! -f "$prefix/system.reg" ]; then
  echo "FAIL: wineboot ended with $status and made no prefix in $prefix:" >&2
  cat "$prefix.log" >&2
  exit 1
fi
echo "Wine prefix made in $prefix"
