#!/usr/bin/env bash
# Builds the Debian package (scripts/package, into a build of its own below the build folder
# given), checks it with lintian and validates its menu entry and AppStream metadata, installs it
# on this machine, checks the manual page and the launcher's --help and --version, runs the
# installed launcher from an empty folder under its own X server, checks that the demo shows, that
# its window carries the menu entry's StartupWMClass, and that Esc ends it with exit code 0, runs
# the installed screen saver hack on the root window until SIGTERM ends it with 0, and removes the
# package again, also when a check fails.
# Arguments: the build folder, the source folder, the program's version.
set -euo pipefail
build=$1
source=$2
version=$3
# start_xvfb and stop_xvfb; wait-for-apt runs the calls that install or remove a package.
# shellcheck source=../../scripts/with-xvfb
source "$source/scripts/with-xvfb"
wait_for_apt=$source/scripts/wait-for-apt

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
    "$wait_for_apt" "${as_root[@]}" dpkg --purge earth-demo >/dev/null
  fi
}

work=$(mktemp -d)
chmod 755 "$work" # apt reads the package file as its own unprivileged user
xvfb_pid=
demo=
cleanup() {
  if [ -n "$demo" ]; then kill "$demo" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then stop_xvfb; fi
  remove_package
  rm -rf "$work"
}
trap cleanup EXIT

BUILD_DIR="$build/package-build" "$source/scripts/package" "$work" >/dev/null
deb=$(echo "$work"/earth-demo_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
grep -q libglut <<<"$depends" || fail "Depends does not name the GLUT library: '$depends'"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
  fail "the package's version $(dpkg-deb -f "$deb" Version) is not the program's $version"

# lintian, pedantic and with the informational tags: no error or warning, and none of the
# informational tags that tell of missing hardening, unstripped sections or desktop entry keys.
# lintian exits with 1 when it finds errors and with 2 when it could not check the package.
status=0
lintian --pedantic --display-info "$deb" >"$work/lintian" 2>"$work/lintian.err" || status=$?
[ "$status" -le 1 ] || fail "lintian could not check the package: $(cat "$work/lintian.err")"
if [ -s "$work/lintian" ]; then cat "$work/lintian"; else echo "lintian --pedantic: no tags"; fi
if grep -E '^[EW]: |^I: [^ ]+ (binary-has-unneeded-section|hardening-|desktop-entry-)' \
  "$work/lintian" >/dev/null; then
  fail "lintian finds the package below Debian's conventions (above)"
fi

# The package's own tree: the menu entry, the metadata alone, and the metadata with the menu entry
# and icons it names. The validators find nothing to remark on.
tree=$work/tree
dpkg-deb -x "$deb" "$tree"
metainfo=$(echo "$tree"/usr/share/metainfo/*.metainfo.xml)
desktop_entry=$tree/usr/share/applications/earth-demo.desktop
check_quiet() {
  "$@" >"$work/check" 2>&1 || fail "$* failed: $(cat "$work/check")"
  if grep -v -e 'Validation was successful\.$' -e '^$' "$work/check" >/dev/null; then
    fail "$* remarks: $(cat "$work/check")"
  fi
}
check_quiet desktop-file-validate "$desktop_entry"
check_quiet appstreamcli validate --no-net --pedantic "$metainfo"
check_quiet appstreamcli validate-tree --no-net --pedantic "$tree"
grep -q "<release version=\"$version\"" "$metainfo" ||
  fail "the metadata's releases do not list version $version"
for size in 48 64 128 256; do
  icon=$tree/usr/share/icons/hicolor/${size}x$size/apps/earth-demo.png
  [ "$(identify -format %wx%h "$icon" 2>/dev/null)" = "${size}x$size" ] ||
    fail "no ${size}x$size icon at ${icon#"$tree"}"
done

# The screen saver's files, where xscreensaver, MATE and Xfce look: the hack, a relative link to
# the launcher; its settings, named after it; the savers' entry, which runs it. The entry's one
# hint, no main menu category, is what the savers' own category Screensaver gives.
hack=$tree/usr/libexec/xscreensaver/earth-demo
[ -L "$hack" ] && [ "$(readlink "$hack")" = ../../games/earth-demo ] ||
  fail "no link from /usr/libexec/xscreensaver/earth-demo to the launcher"
saver_settings=$tree/usr/share/xscreensaver/config/earth-demo.xml
xmllint --noout "$saver_settings" || fail "the xscreensaver settings are not well-formed XML"
[ "$(xmllint --xpath 'string(/screensaver/@name)' "$saver_settings")" = earth-demo ] ||
  fail "the xscreensaver settings do not name the hack earth-demo"
saver_entry=$tree/usr/share/applications/screensavers/earth-demo.desktop
desktop-file-validate "$saver_entry" >"$work/check" 2>&1 ||
  fail "the screen savers' entry is invalid: $(cat "$work/check")"
if grep -v -e 'hint: .*does not contain a registered main category' "$work/check" >/dev/null; then
  fail "desktop-file-validate remarks on the screen savers' entry: $(cat "$work/check")"
fi
grep -qx 'Exec=earth-demo -root' "$saver_entry" && grep -qx 'Categories=Screensaver;' "$saver_entry" ||
  fail "the screen savers' entry does not run the hack as a screen saver"

remove_package
"$wait_for_apt" "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "$deb"
launcher=$(dpkg -L earth-demo | grep '^/usr/games/earth-demo$') ||
  fail "the package installs no launcher in /usr/games"
program=$(dpkg -L earth-demo | grep '/earth-demo/earth-demo$')
manual=$(man -w 6 earth-demo 2>/dev/null) || fail "man finds no earth-demo(6)"
dpkg -S "$manual" >/dev/null 2>&1 || fail "the manual page $manual is not the package's"

# --help and --version answer on standard output with exit code 0 and open no window: with no
# DISPLAY and no X server, an attempt to open one would fail.
answer() {
  status=0
  (cd "$work" && env -u DISPLAY "$launcher" "$@") >"$work/answer" 2>"$work/answer.err" || status=$?
  if [ "$status" -ne 0 ] || [ -s "$work/answer.err" ]; then
    fail "earth-demo $* ended with $status, stderr: $(cat "$work/answer.err")"
  fi
}
answer --version
[ "$(cat "$work/answer")" = "earth-demo $version" ] ||
  fail "earth-demo --version printed '$(cat "$work/answer")'"
answer --help
for expected in "Usage: earth-demo" "Esc" "left mouse button" \
  "images are read from /usr/share/games/earth-demo/data" "goes to GLUT"; do
  grep -qF "$expected" "$work/answer" || fail "earth-demo --help does not tell '$expected'"
done

start_xvfb 1280x720 || fail "no X server for the demo"
display=$DISPLAY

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
# The desktop matches the window to its menu entry by class, found here through the process id.
window=$(DISPLAY=$display xdotool search --pid "$demo" | head -1) ||
  fail "no window carries the demo's process id $demo in _NET_WM_PID"
wm_class=$(xprop -display "$display" -id "$window" -notype WM_CLASS)
startup_class=$(sed -n 's/^StartupWMClass=//p' "$desktop_entry")
[ "$wm_class" = "WM_CLASS = \"$startup_class\", \"$startup_class\"" ] ||
  fail "the window's $wm_class does not match StartupWMClass=$startup_class"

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

# The installed hack on the whole screen, started from a folder without data/ as a saver host
# starts it, and ended with SIGTERM as the hosts end a hack.
(cd "$work/elsewhere" && exec env DISPLAY="$display" /usr/libexec/xscreensaver/earth-demo -root) &
demo=$!
shown=
for _ in $(seq 40); do
  sleep 0.5
  kill -0 "$demo" 2>/dev/null || break
  if shows_demo; then
    shown=yes
    break
  fi
done
[ -n "$shown" ] || fail "the installed hack shows nothing on the root window"
kill -TERM "$demo"
status=0
wait "$demo" || status=$?
demo=
[ "$status" -eq 0 ] || fail "the hack ended on SIGTERM with exit code $status"
echo "The installed hack draws on the root window from $work/elsewhere and SIGTERM ends it with 0."
