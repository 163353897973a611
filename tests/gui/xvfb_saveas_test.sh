#!/usr/bin/env bash
# The real pelora under Xvfb (no window manager), with real key presses
# through XTEST (xdotool):
# - Ctrl+S opens the Save As dialog in the picture's folder with the name
#   "fixture.jpg"; Return writes it, and ImageMagick's identify reads a
#   320 x 240 JPEG;
# - Tools > Wallpaper > Stretch paints the X root window with the picture
#   (a screen pixel outside the window takes its colour), and Clear takes it
#   away again. XDG_CURRENT_DESKTOP is unset, so gsettings is never run.
# Usage: xvfb_saveas_test.sh PELORA WORKDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_lib.sh"
pelora=$1
work=$2
xvfb_require_tools
command -v xdotool >/dev/null || fail "xdotool is missing (scripts/setup.sh installs it)"
command -v identify >/dev/null || fail "identify is missing (ImageMagick)"
[ -x "$pelora" ] || fail "no program at $pelora"
unset XDG_CURRENT_DESKTOP

rm -rf "$work"
mkdir -p "$work/pictures"
fixture="$work/pictures/fixture.final.bmp"
/usr/bin/convert -size 320x240 xc:'rgb(221,51,17)' -type TrueColor BMP3:"$fixture"

xvfb_start "$work"
pelora_start "$pelora" "$fixture" "$work"
window_centre
viewer=$window
focus() { xdotool mousemove "$centre_x" "$centre_y"; xdotool windowfocus "$1" 2>/dev/null || true; }
wait_for_colour "the picture" 221 51 17

focus "$viewer"
xdotool key ctrl+s
wait_for_window "Save As" || fail "Ctrl+S opened no window titled 'Save As'"
dialog=$window
focus "$dialog"
sleep 0.3
xdotool key Return
saved="$work/pictures/fixture.jpg"
for _ in $(seq 1 50); do [ -s "$saved" ] && break; sleep 0.1; done
[ -s "$saved" ] || fail "Return in the dialog wrote no $saved: $(ls "$work/pictures")"
described=$(identify -format '%m %wx%h' "$saved")
echo "saved: $described"
[ "$described" = "JPEG 320x240" ] || fail "$saved is '$described', not a 320x240 JPEG"

# The wallpaper on the root window: a pixel right of and below the viewer.
probe_x=1015
probe_y=760
root_pixel() { screen_pixel "$probe_x" "$probe_y" "$work/root.png"; }
before=$(root_pixel)
[ "$before" != "srgb(221,51,17)" ] || fail "the root window has the picture's colour already"
focus "$viewer"
xdotool key alt+t
sleep 0.3
xdotool key w
sleep 0.3
xdotool key s
colour=""
for _ in $(seq 1 50); do
  colour=$(root_pixel)
  [ "$colour" = "srgb(221,51,17)" ] && break
  sleep 0.1
done
[ "$colour" = "srgb(221,51,17)" ] || fail "Stretch: root pixel ($probe_x,$probe_y) is $colour"
echo "stretched wallpaper: root pixel ($probe_x,$probe_y) is $colour"
wallpaper="$work/home/.local/share/Pelora/Pelora Wallpaper.bmp"
[ -s "$wallpaper" ] || wallpaper=$(find "$work/home" -name 'Pelora Wallpaper.bmp' | head -1)
[ -s "$wallpaper" ] || fail "no Pelora Wallpaper.bmp under $work/home"
echo "wallpaper file: $wallpaper ($(identify -format '%m %wx%h' "$wallpaper"))"

focus "$viewer"
xdotool key alt+t
sleep 0.3
xdotool key w
sleep 0.3
xdotool key l
for _ in $(seq 1 50); do
  colour=$(root_pixel)
  [ "$colour" != "srgb(221,51,17)" ] && break
  sleep 0.1
done
[ "$colour" != "srgb(221,51,17)" ] || fail "Clear: the root window still shows the picture"
echo "cleared: root pixel is $colour"
