#!/usr/bin/env bash
# The real pelora under Xvfb (no window manager) with real key presses
# through XTEST (xdotool):
# - "/" fits a picture whose red channel counts its columns, then Ctrl and
#   the numeric pad's divide key show it at actual size: neighbouring screen
#   pixels then step one column at a time;
# - "f" makes the frame cover the whole screen, without a window manager;
# - a transparent PNG fitted into the window shows no black pixel.
# Usage: xvfb_keys_test.sh PELORA WORKDIR
set -euo pipefail
source "$(dirname "$0")/xvfb_lib.sh"
pelora=$1
work=$2
xvfb_require_tools
command -v xdotool >/dev/null || fail "xdotool is missing (scripts/setup.sh installs it)"
[ -x "$pelora" ] || fail "no program at $pelora"

rm -rf "$work"
mkdir -p "$work/pictures" "$work/clear"
columns="$work/pictures/columns.ppm"
# 1500 x 400: red = column modulo 256, green = column / 256 * 32, blue 90.
python3 - "$columns" <<'PY'
import sys
w, h = 1500, 400
row = bytearray()
for x in range(w):
    row += bytes((x % 256, (x // 256) * 32, 90))
with open(sys.argv[1], "wb") as f:
    f.write(b"P6 %d %d 255\n" % (w, h))
    f.write(bytes(row) * h)
PY

xvfb_start "$work"
pelora_start "$pelora" "$columns" "$work"
window_centre

# Red values of 8 neighbouring screen pixels on the centre row.
row_reds() {
  /usr/bin/import -window root -crop "8x1+$((centre_x - 4))+$centre_y" "$work/row.ppm"
  /usr/bin/convert "$work/row.ppm" -depth 8 -compress none PPM:- | tail -n +4 | tr -s ' \n' '\n' |
    grep -v '^$' | awk 'NR % 3 == 1' | tr '\n' ' '
}
# True when every step between neighbours is 1 (or 255 -> 0).
steps_by_one() {
  local previous="" value
  for value in $1; do
    if [ -n "$previous" ] && [ $(((value - previous + 256) % 256)) -ne 1 ]; then return 1; fi
    previous=$value
  done
}
focus() { xdotool mousemove "$centre_x" "$centre_y"; xdotool windowfocus "$window" 2>/dev/null || true; }

focus
xdotool key slash  # best fit
fitted=""
for _ in $(seq 1 50); do
  fitted=$(row_reds)
  steps_by_one "$fitted" || break
  sleep 0.1
done
steps_by_one "$fitted" && fail "'/' did not fit the picture: reds $fitted"
echo "fitted: $fitted"

xdotool key ctrl+KP_Divide
actual=""
for _ in $(seq 1 50); do
  actual=$(row_reds)
  steps_by_one "$actual" && break
  sleep 0.1
done
steps_by_one "$actual" || fail "Ctrl+NumPad / did not show actual size: reds $actual"
echo "actual size: $actual"

# Full screen without a window manager: the frame covers the screen.
xdotool key f
covered=""
for _ in $(seq 1 50); do
  covered=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x "," y "," w "x" h}')
  [ "$covered" = "0,0,1024x768" ] && break
  sleep 0.1
done
[ "$covered" = "0,0,1024x768" ] || fail "full screen left the frame at $covered"
echo "full screen: $covered"
kill "$pelora_pid"; wait "$pelora_pid" 2>/dev/null || true; pelora_pid=""

# A transparent PNG fitted into the window: transparent pixels must not show black.
clear="$work/clear/clear.png"
/usr/bin/convert -size 1600x1200 xc:none -fill 'rgba(0,0,255,0.4)' -draw 'circle 800,600 800,100' \
  PNG32:"$clear"
pelora_start "$pelora" "$clear" "$work"
window_centre
focus
xdotool key slash
black=""
for _ in $(seq 1 50); do
  /usr/bin/import -window root "$work/clear-shot.png"
  # Pure black pixels in a 400 x 300 area around the centre, which the
  # fitted picture covers (menus and status texts lie outside it).
  black=$(/usr/bin/convert "$work/clear-shot.png" -crop "400x300+$((centre_x - 200))+$((centre_y - 150))" \
    +repage -fill white +opaque black -format "%[fx:(1 - mean) * w * h]" info:)
  picture=$(/usr/bin/convert "$work/clear-shot.png" -format "%[pixel:p{$centre_x,$centre_y}]" info:)
  [ "$picture" != "srgb(128,128,128)" ] && break
  sleep 0.1
done
echo "centre $picture, black pixels in the window: $black"
[ "$picture" != "srgb(128,128,128)" ] || fail "the transparent picture was not shown"
awk -v n="$black" 'BEGIN { exit !(n < 1) }' || fail "the transparent picture shows $black black pixels"
echo "keys, full screen and transparency as expected"
