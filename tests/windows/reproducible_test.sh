#!/usr/bin/env bash
# Builds the Windows program, its uninstall.exe and its screen saver stand-in again, in a second
# build folder of their own at another path and later, with the dependencies that
# scripts/build-windows built for the first (their DLLs and sources), packs the second folder with
# packaging/windows/pack at the first's SOURCE_DATE_EPOCH, and checks that the program, the zip and
# the installer are the same bytes as those of the first build; and that the first build's
# .sha256 files match its downloads.
# Arguments: the source folder, the first Windows build folder (scripts/package-windows's).
set -euo pipefail
source=$1
first=$(realpath "$2")

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$first/CMakeCache.txt" 2>/dev/null) ||
  true
name=earth-demo-$version-win64
[ -f "$first/$name-setup.exe" ] || fail "no installer in $first (scripts/package-windows makes it)"
# The checksums published beside the downloads.
(cd "$first" && sha256sum --quiet --check "$name.zip.sha256" "$name-setup.exe.sha256") ||
  fail "the downloads' .sha256 files are missing or do not match"

# The time the first build's files were given: the last commit's when it was packed, which may
# be older than the last commit now when only commits without a change to the sources followed.
SOURCE_DATE_EPOCH=$(stat -c %Y "$first/$name/README.txt")
export SOURCE_DATE_EPOCH

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
second=$work/second-build
# The dependencies in the second build folder too, as scripts/build-windows puts them: the linker
# orders the import tables by the libraries' file names as the link line names them, relative to
# the build folder for those in it.
mkdir -p "$second"
ln -s "$first/deps" "$second/deps"
sleep 1
if ! {
  cmake -S "$source" -B "$second" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_FIND_ROOT_PATH="$second/deps/prefix" -DBUILD_TESTING=OFF &&
    cmake --build "$second" -j"${JOBS:-6}" --target earth-demo earth-demo-uninstall \
      earth-demo-screen-saver
} >"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  fail "the second build failed"
fi
cp "$first"/*.dll "$second/"
"$source/packaging/windows/pack" "$second" >/dev/null

different=()
for file in "$name/earth-demo.exe" "$name.zip" "$name-setup.exe"; do
  if cmp "$first/$file" "$second/$file"; then
    echo "the same bytes: $file"
  else
    different+=("$file")
  fi
done
[ "${#different[@]}" -eq 0 ] ||
  fail "two builds differ in ${different[*]} (unless $first is of older sources:" \
    "scripts/package-windows builds it again)"
