#!/usr/bin/env bash
# Builds the Debian package from the build folder given, installs it on this machine, runs the
# installed launcher from an empty folder under its own X server, checks that the demo shows and
# that Esc ends it with exit code 0, and removes the package again, also when a check fails.
set -euo pipefail
build=$1

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  sudo -n true 2>/dev/null || {
    echo "FAIL: installing the package needs root or password-less sudo" >&2
    exit 1
  }
  as_root=(sudo -n)
fi

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# An earlier run that was stopped may have left the package installed.
remove_package() {
  if dpkg-query -W earth-demo >/dev/null 2>&1; then
    "${as_root[@]}" dpkg --purge earth-demo >/dev/null
  fi
}

work=$(mktemp -d)
chmod 755 "$work" # apt reads the package file as its own unprivileged user
xvfb=
demo=
cleanup() {
  if [ -n "$demo" ]; then kill "$demo" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  remove_package
  rm -rf "$work"
}
trap cleanup EXIT

cmake --build "$build" --target earth-demo
cpack --config "$build/CPackConfig.cmake" -B "$work"
deb=$(echo "$work"/earth-demo_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
grep -q libglut <<<"$depends" || fail "Depends does not name the GLUT library: '$depends'"

remove_package
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "$deb"
launcher=$(dpkg -L earth-demo | grep '/bin/earth-demo$')
program=$(dpkg -L earth-demo | grep '/earth-demo/earth-demo$')

Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
display=:$(cat "$work/display")

# The display goes as a GLUT option rather than in DISPLAY, so the launcher must pass its
# arguments on; the empty folder holds no data/, so it must change into its own.
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && exec env -u DISPLAY "$launcher" -display "$display") &
demo=$!

# The demo shows: the lit Earth in the middle of the screen (brightness in percent), and bright
# stars in a top corner, at most 5% of its pixels, so neither a black nor a washed-out screen.
shows_demo() {
  xwd -display "$display" -root -silent | convert xwd:- "$work/screen.png"
  centre=$(convert "$work/screen.png" -gravity center -crop 40x40+0+0 -colorspace gray \
    -format '%[fx:round(100*mean)]' info:)
  stars=$(convert "$work/screen.png" -crop 320x160+0+0 -colorspace gray -threshold 40% \
    -format '%[fx:round(mean*w*h)]' info:)
  [ "$centre" -ge 10 ] && [ "$stars" -ge 20 ] && [ "$stars" -le 2560 ]
}
shown=
for _ in $(seq 20); do
  sleep 0.5
  kill -0 "$demo" 2>/dev/null || {
    status=0
    wait "$demo" || status=$?
    demo=
    fail "the installed demo ended by itself with exit code $status"
  }
  if shows_demo; then
    shown=yes
    break
  fi
done
[ -n "$shown" ] ||
  fail "no demo on the screen: middle brightness $centre%, $stars bright pixels in the corner"
[ "$(readlink "/proc/$demo/exe")" = "$program" ] ||
  fail "the launcher left a process of its own in front of $program"

DISPLAY=$display xdotool key Escape
for _ in $(seq 50); do
  kill -0 "$demo" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$demo" 2>/dev/null && fail "Esc did not end the demo"
status=0
wait "$demo" || status=$?
demo=
[ "$status" -eq 0 ] || fail "the demo ended on Esc with exit code $status"
echo "The installed package's launcher shows the demo from $work/elsewhere and Esc ends it with 0."
