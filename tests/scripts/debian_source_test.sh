#!/usr/bin/env bash
# scripts/debian-source against a Debian archive of the test's own, signed with a key of its own
# and served on 127.0.0.1, with a download cache of its own: the newest listed version of the
# wanted upstream version is taken, a newer one the archive does not serve is passed over in one
# line; a second use takes every file from the cache, a damaged cached file is fetched again; an
# unreachable archive leaves the last index and the cache in use; a version served again
# replaces the one unpacked before, in one line; an upstream version the index lacks fails.
# Argument: the source folder.
set -euo pipefail
debian_source=$1/scripts/debian-source
work=$(mktemp -d)
server=
trap '[ -z "$server" ] || kill "$server" 2>/dev/null; gpgconf --kill gpg-agent; rm -rf "$work"' EXIT
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY
export EARTH_DEMO_CACHE=$work/cache DEBIAN_SOURCE_APT_ETC=$work/etc GNUPGHOME=$work/gnupg
# shellcheck disable=SC1091 # the system's own file
release=$(. /etc/os-release && echo "$VERSION_CODENAME")

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Source package demolib of Debian version $1 (upstream 1.0 or 2.0) in the archive's pool; its
# file `made` holds the Debian version.
make_source_package() {
  local upstream=${1%-*} tree=$work/build/demolib-$1
  mkdir -p "$tree/debian/source" "$work/repo/pool"
  echo "upstream $upstream" >"$tree/README"
  [ -e "$work/repo/pool/demolib_$upstream.orig.tar.gz" ] ||
    tar -czf "$work/repo/pool/demolib_$upstream.orig.tar.gz" -C "$work/build" "demolib-$1"
  echo "$1" >"$tree/debian/made"
  printf '#!/usr/bin/make -f\n' >"$tree/debian/rules"
  echo "3.0 (quilt)" >"$tree/debian/source/format"
  printf 'Source: demolib\nMaintainer: T <t@example.org>\n\nPackage: demolib\nArchitecture: all\nDescription: d\n d\n' \
    >"$tree/debian/control"
  printf 'demolib (%s) unstable; urgency=low\n\n  * A test.\n\n -- T <t@example.org>  Mon, 21 Dec 2026 00:00:00 +0000\n' \
    "$1" >"$tree/debian/changelog"
  cp "$work/repo/pool/demolib_$upstream.orig.tar.gz" "$work/build/"
  (cd "$work/build" && dpkg-source -b "demolib-$1" >/dev/null 2>&1)
  mv "$work/build/demolib_$1".* "$work/repo/pool/"
}

# The signed index of the pool's .dsc files: Sources, Release, InRelease.
make_index() {
  local dists=$work/repo/dists/$release dsc
  mkdir -p "$dists/main/source"
  for dsc in "$work"/repo/pool/*.dsc; do
    /usr/bin/python3 - "$dsc" <<'EOF'
import hashlib, os, sys
path = sys.argv[1]
text = open(path).read()
name = os.path.basename(path)
size = os.path.getsize(path)
sha = hashlib.sha256(open(path, "rb").read()).hexdigest()
md5 = hashlib.md5(open(path, "rb").read()).hexdigest()
out = []
for line in text.splitlines():
    if line.startswith("Source:"):
        line = "Package:" + line[len("Source:"):]
    out.append(line)
    if line == "Checksums-Sha256:":
        out.append(f" {sha} {size} {name}")
    if line == "Files:":
        out.append(f" {md5} {size} {name}")
out.append("Directory: pool")
print("\n".join(l for l in out if l.strip()) + "\n")
EOF
  done >"$dists/main/source/Sources"
  {
    echo "Suite: $release"
    echo "Codename: $release"
    echo "Components: main"
    echo "Architectures: all"
    echo "Date: $(date -u -R)"
    echo "SHA256:"
    echo " $(sha256sum <"$dists/main/source/Sources" | cut -d' ' -f1)" \
      "$(stat -c %s "$dists/main/source/Sources") main/source/Sources"
  } >"$dists/Release"
  rm -f "$dists/InRelease"
  gpg --batch -q --clearsign -o "$dists/InRelease" "$dists/Release"
}

# Serves the archive on a free port, which the test's apt sources name.
start_server() {
  rm -f "$work/port"
  /usr/bin/python3 -c 'import functools, http.server, sys
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=sys.argv[1]))
open(sys.argv[2] + ".part", "w").write(str(server.server_port))
__import__("os").rename(sys.argv[2] + ".part", sys.argv[2])
server.serve_forever()' "$work/repo" "$work/port" &
  server=$!
  until [ -e "$work/port" ]; do sleep 0.05; done
  echo "deb [signed-by=$work/key.gpg] http://127.0.0.1:$(cat "$work/port")/ $release main" \
    >"$work/etc/sources.list"
}

# Runs debian-source for upstream version $1 into DIR $2; its messages in $work/out.
run() {
  "$debian_source" demolib "$1" "$2" 2>"$work/out"
}

expect_line() {
  grep -q -e "$1" "$work/out" || fail "$2: no line '$1' in: $(cat "$work/out")"
}

mkdir -m 700 "$GNUPGHOME"
gpg --batch -q --pinentry-mode loopback --passphrase '' --quick-gen-key 'Test archive' \
  ed25519 sign never 2>/dev/null
mkdir -p "$work/etc/sources.list.d"
gpg --export >"$work/key.gpg"
for version in 1.0-2 1.0-10 2.0-1; do
  make_source_package "$version"
done
make_index
start_server

# 1.0-10 is listed but not served.
mkdir -p "$work/held"
mv "$work/repo/pool/demolib_1.0-10.dsc" "$work/held/"
folder=$(run 1.0 "$work/a") || fail "first fetch failed: $(cat "$work/out")"
[ "$folder" = "$work/a/src/demolib-1.0-2" ] || fail "first fetch unpacked $folder"
[ "$(cat "$folder/debian/made")" = 1.0-2 ] || fail "first fetch: not 1.0-2's files"
expect_line "demolib 1.0-10 is in Debian's index, but demolib_1.0-10.dsc could not be fetched (404 " \
  "a listed version not served"
[ "$(grep -c "from Debian's registry" "$work/out")" -eq 3 ] ||
  fail "first fetch: not three files from the archive: $(cat "$work/out")"
! grep -q '^[EW]:' "$work/out" || fail "apt's error lines: $(cat "$work/out")"
{
  echo "demolib 1.0-2"
  for file in demolib_1.0-2.dsc demolib_1.0.orig.tar.gz demolib_1.0-2.debian.tar.xz; do
    echo "$file $(sha256sum <"$work/repo/pool/$file" | cut -d' ' -f1)"
  done
} | sort >"$work/expected"
sort "$work/a/sources/demolib" | diff - "$work/expected" >/dev/null ||
  fail "the record is not the version and files with their SHA-256: $(cat "$work/a/sources/demolib")"

# A second use: every file from the cache; then a damaged one fetched again.
run 1.0 "$work/b" >/dev/null || fail "second fetch failed: $(cat "$work/out")"
[ "$(grep -c "from the download cache, SHA-256 checked" "$work/out")" -eq 3 ] ||
  fail "second fetch: not every file from the cache: $(cat "$work/out")"
! grep -q "from Debian's registry" "$work/out" || fail "second fetch downloaded: $(cat "$work/out")"
echo damaged >"$work/cache/debian/demolib_1.0.orig.tar.gz"
run 1.0 "$work/c" >/dev/null || fail "fetch after damage failed: $(cat "$work/out")"
expect_line "demolib_1.0.orig.tar.gz in the download cache has another SHA-256: fetching it again" \
  "a damaged cached file"
expect_line "demolib_1.0.orig.tar.gz: from Debian's registry" "a damaged cached file"

# The archive unreachable: the last index and the cache.
kill "$server"
wait "$server" 2>/dev/null || true
server=
folder=$(INDEX_MAX_AGE=0 run 1.0 "$work/d") || fail "offline fetch failed: $(cat "$work/out")"
[ "$(cat "$folder/debian/made")" = 1.0-2 ] || fail "offline fetch: not 1.0-2's files"
expect_line "Debian's registry could not be reached (Could not connect to 127.0.0.1" "offline"

# 1.0-10 served again: it replaces 1.0-2 where that was unpacked.
mv "$work/held/demolib_1.0-10.dsc" "$work/repo/pool/"
start_server
folder=$(INDEX_MAX_AGE=0 run 1.0 "$work/a") || fail "fetch of 1.0-10 failed: $(cat "$work/out")"
[ "$(cat "$folder/debian/made")" = 1.0-10 ] || fail "1.0-10 served: $folder unpacked"
expect_line "demolib 1.0-2, unpacked before, is no longer the one Debian's index offers: using 1.0-10" \
  "a replaced version"
[ ! -e "$work/a/src/demolib-1.0-2" ] || fail "1.0-2's folder stayed beside 1.0-10's"

# An upstream version the index does not list.
! run 3.0 "$work/e" >/dev/null || fail "upstream 3.0 was fetched"
expect_line "no version of demolib 3.0 could be fetched; the index lists: 1.0-10 1.0-2 2.0-1" \
  "an unlisted upstream version"
echo "debian-source takes the newest version served, from its cache when it can, and says why not."
