#!/usr/bin/env bash
# Builds the Debian package (scripts/package) in two clones of the repository's last commit (what
# is not committed is not part of it), at different paths, with different umasks and at different
# times, and checks that the two packages are the same bytes; when they are not, shows where they
# differ.
# Arguments: the source folder.
set -euo pipefail
source=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

build() {
  local clone=$work/$1
  git clone -q "$source" "$clone"
  (umask "$2" && "$clone/scripts/package" "$work/$1-deb" >/dev/null)
}
build first 022
sleep 1
build second-clone 002
first=$(echo "$work"/first-deb/earth-demo_*.deb)
second=$(echo "$work"/second-clone-deb/earth-demo_*.deb)

if ! cmp -s "$first" "$second"; then
  for part in first second; do
    deb=${!part}
    {
      dpkg-deb --info "$deb"
      dpkg-deb --contents "$deb"
      ar tv "$deb"
    } >"$work/$part.listing"
  done
  diff "$work/first.listing" "$work/second.listing" >&2 || true
  fail "two builds of one commit give different packages"
fi
echo "Two builds of one commit give the same package, SHA-256 $(sha256sum "$first" | cut -d' ' -f1)."
