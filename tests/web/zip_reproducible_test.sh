#!/usr/bin/env bash
# Packs the web build twice (packaging/web/pack) into folders of their own, with different umasks
# and at different times, and checks that the two zips are the same bytes; when they are not,
# shows where their listings differ.
# Arguments: the web build folder.
set -euo pipefail
build=$1
pack=$(dirname "$0")/../../packaging/web/pack

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pack_into() {
  (umask "$2" && "$pack" "$build" "$work/$1" | tail -n 1)
}
first=$(pack_into first 022)
sleep 1
second=$(pack_into second 002)

if ! cmp -s "$first" "$second"; then
  zipinfo -T "$first" >"$work/first.listing"
  zipinfo -T "$second" >"$work/second.listing"
  diff "$work/first.listing" "$work/second.listing" >&2 || true
  echo "FAIL: two packings of one build give different zips" >&2
  exit 1
fi
echo "Two packings of one build give the same zip, SHA-256 $(sha256sum "$first" | cut -d' ' -f1)."
