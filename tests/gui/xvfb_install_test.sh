#!/usr/bin/env bash
# Installs the build into a temporary prefix with cmake --install and runs the
# installed program through its link in PREFIX/bin under Xvfb, on a fresh
# profile: the first run's File Associations and Tip of the Day come from the
# libraries in the installed program folder (checked in the process's memory
# map), Escape cancels both without changing anything, and the picture shows.
# Usage: xvfb_install_test.sh CMAKE BUILD_DIR PROGRAM_FOLDER WORKDIR
set -euo pipefail
source "$(dirname "$0")/xvfb_lib.sh"
cmake=$1
build=$2
built=$3
work=$4
xvfb_require_tools
command -v xdotool >/dev/null || fail "xdotool is missing (scripts/setup.sh installs it)"
command -v readelf >/dev/null || fail "readelf is missing (binutils)"

rm -rf "$work"
mkdir -p "$work/pictures"
prefix="$work/prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(tail -5 "$work/install.log")"

folder="$prefix/lib/pelora"
for program in pelora pelora-tool; do
  [ -L "$prefix/bin/$program" ] || fail "$prefix/bin/$program is not a link"
  [ "$(readlink -f "$prefix/bin/$program")" = "$(readlink -f "$folder/$program")" ] ||
    fail "$prefix/bin/$program does not lead to $folder/$program"
  readelf -d "$folder/$program" | grep -qE 'RPATH|RUNPATH' &&
    fail "$program carries a library path: $(readelf -d "$folder/$program" | grep -E 'RPATH|RUNPATH')"
done
# Every library the build puts beside the program is installed beside it.
for library in "$built"/lib*.so; do
  [ -f "$folder/$(basename "$library")" ] || fail "$(basename "$library") is not installed"
done
for file in libRevolo.so libpondel.so libtip.so libMavrel.so help/index.html help/pelora.css home.url tips.txt \
  ../../share/applications/pelora.desktop ../../share/icons/hicolor/48x48/apps/pelora.png; do
  [ -s "$folder/$file" ] || fail "$folder/$file is missing"
done
grep -qx "Exec=\"$prefix/bin/pelora\" %f" "$prefix/share/applications/pelora.desktop" ||
  fail "the desktop entry does not start $prefix/bin/pelora"
echo "installed: $(cd "$prefix" && find . -type f -o -type l | wc -l) files and links"

fixture="$work/pictures/fixture.bmp"
/usr/bin/convert -size 320x240 xc:'rgb(17,153,221)' -type TrueColor BMP3:"$fixture"
"$prefix/bin/pelora-tool" info "$fixture" >"$work/info.log" ||
  fail "the installed pelora-tool could not read the fixture"

press() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  sleep 0.2
  xdotool key "$2"
}
# Waits for the dialog TITLE, checks that LIBRARY is mapped from the
# installed program folder, and cancels the dialog with Escape.
cancel_dialog() {
  local title=$1 library=$2
  wait_for_window "$title" || fail "the first run showed no '$title'"
  grep -qF "$folder/$library" "/proc/$pelora_pid/maps" ||
    fail "$library is not loaded from $folder: $(grep -F "$library" "/proc/$pelora_pid/maps" || true)"
  echo "$title: from $folder/$library"
  press "$window" Escape
  for _ in $(seq 1 50); do window_viewable "$title" || return 0; sleep 0.1; done
  fail "Escape did not close '$title'"
}

xvfb_start "$work"
PELORA_FRESH_PROFILE=1 pelora_start "$prefix/bin/pelora" "$fixture" "$work"
viewer=$window
cancel_dialog "File Associations" libMavrel.so
cancel_dialog "Tip of the Day" libtip.so

profile="$work/home/config/Pelora/Pelora 2.0.conf"
for _ in $(seq 1 50); do grep -qx "tip=1" "$profile" 2>/dev/null && break; sleep 0.1; done
grep -qx "fAsso=1" "$profile" || fail "the first run did not write fAsso=1: $(cat "$profile")"
grep -qx "tip=1" "$profile" || fail "the tip's flag was not written back as 1: $(cat "$profile")"
found=$(find "$work/home" -name pelora.desktop -o -name mimeapps.list)
[ -z "$found" ] || fail "Cancel changed the associations: $found"

window=$viewer
window_centre
colour=""
for _ in $(seq 1 50); do
  colour=$(screen_pixel "$centre_x" "$centre_y" "$work/screen.png")
  [ "$colour" = "srgb(17,153,221)" ] && { echo "pixel ($centre_x,$centre_y) is $colour"; exit 0; }
  sleep 0.1
done
fail "pixel ($centre_x,$centre_y) is $colour, not srgb(17,153,221)"
