#!/usr/bin/env bash
# A photograph as a phone stores it, in the real pelora under Xvfb: stored
# 400 x 200 with its left half blue and its right half orange, tagged "turn a
# quarter clockwise to show" (EXIF orientation 6). The viewer shows it
# upright, blue above orange; so does its thumbnail in the filestrip while
# another picture is shown; with "autoRotate" 0 in section "Info" the viewer
# shows the rows as stored, blue left of orange.
# Usage: xvfb_orientation_test.sh PELORA WORKDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_lib.sh"
pelora=$1
work=$2
xvfb_require_tools
/usr/bin/python3 -c "import PIL" 2>/dev/null || fail "Pillow is missing (scripts/setup.sh installs python3-pil)"
[ -x "$pelora" ] || fail "no program at $pelora"

rm -rf "$work"
pictures="$work/pictures"
mkdir -p "$pictures" "$work/home/config/Pelora"
photo="$pictures/photo.jpg"
# Colours that no window decoration uses.
/usr/bin/python3 - "$photo" <<'PY'
import sys
from PIL import Image
image = Image.new("RGB", (400, 200), (17, 153, 221))
image.paste((221, 68, 17), (200, 0, 400, 200))
exif = Image.Exif()
exif[0x0112] = 6
image.save(sys.argv[1], quality=95, exif=exif.tobytes())
PY
# A green picture beside it, for the filestrip run.
/usr/bin/convert -size 200x150 xc:'rgb(34,170,68)' -type TrueColor BMP3:"$pictures/a.bmp"
profile="$work/home/config/Pelora/Pelora 2.0.conf"

# Shows FILE with the filestrip on (1) or off (0) and the profile's [Info]
# lines; sets blue_x/y, orange_x/y.
show() {
  printf '[ViewFr]\nImgDockShowing=%s\n[Info]\nfAsso=1\ntip=0\n%s' "$2" "$3" >"$profile"
  pelora_start "$pelora" "$1" "$work"
  wait_for_colour "blue half" 17 153 221 8
  blue_x=$found_x
  blue_y=$found_y
  wait_for_colour "orange half" 221 68 17 8
  orange_x=$found_x
  orange_y=$found_y
  kill "$pelora_pid"
  wait "$pelora_pid" 2>/dev/null || true
  pelora_pid=""
}

xvfb_start "$work"
# The filestrip is off while the photo itself is shown: its thumbnail would
# show the colours too.
show "$photo" 0 ""
[ $((orange_y - blue_y)) -gt 100 ] && [ "${blue_x}" -ge $((orange_x - 8)) ] &&
  [ "${blue_x}" -le $((orange_x + 8)) ] ||
  fail "upright: blue at ($blue_x,$blue_y) is not above orange at ($orange_x,$orange_y)"

show "$pictures/a.bmp" 1 ""
[ $((orange_y - blue_y)) -gt 10 ] && [ "${blue_x}" -ge $((orange_x - 4)) ] &&
  [ "${blue_x}" -le $((orange_x + 4)) ] ||
  fail "filestrip: blue at ($blue_x,$blue_y) is not above orange at ($orange_x,$orange_y)"

show "$photo" 0 $'autoRotate=0\n'
[ $((orange_x - blue_x)) -gt 100 ] && [ "${blue_y}" -ge $((orange_y - 8)) ] &&
  [ "${blue_y}" -le $((orange_y + 8)) ] ||
  fail "as stored: blue at ($blue_x,$blue_y) is not left of orange at ($orange_x,$orange_y)"
echo "upright by its orientation in the viewer and the filestrip, and as stored with autoRotate 0"
