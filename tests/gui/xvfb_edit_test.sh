#!/usr/bin/env bash
# The editing commands on the real pelora under Xvfb, with real key presses:
# - Ctrl+T opens the Rotate/Flip dialog of libRevolo.so; 90 degrees with
#   "Replace the file" turns a picture whose left half is red and right half
#   blue so that red is on top, on the screen and in the file;
# - Ctrl+A opens Adjust Color; Home on the R slider previews the red taken
#   out, Escape cancels: the picture shows as before and the file is unchanged.
# Usage: xvfb_edit_test.sh PELORA WORKDIR
set -euo pipefail
source "$(dirname "$0")/xvfb_lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
pelora=$1
work=$2
xvfb_require_tools
command -v xdotool >/dev/null || fail "xdotool is missing (scripts/setup.sh installs it)"
[ -x "$pelora" ] || fail "no program at $pelora"
[ -f "$(dirname "$pelora")/libRevolo.so" ] || fail "no libRevolo.so beside $pelora"

rm -rf "$work"
mkdir -p "$work/pictures"
fixture="$work/pictures/two.bmp"
# 240 x 120: left half rgb(201,41,31), right half rgb(31,41,201).
/usr/bin/convert -size 120x120 xc:'rgb(201,41,31)' -size 120x120 xc:'rgb(31,41,201)' +append \
  -type TrueColor BMP3:"$fixture"

xvfb_start "$work"
pelora_start "$pelora" "$fixture" "$work"
window_centre
press() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  sleep 0.2
  xdotool key "$2"
}

wait_for_colour "red half" 201 41 31
red_x=$found_x red_y=$found_y
wait_for_colour "blue half" 31 41 201
[ "$red_x" -lt "$found_x" ] || fail "red is not left of blue before turning"

press "$window" ctrl+t
wait_for_window "Rotate/Flip" || fail "Ctrl+T showed no Rotate/Flip dialog"
dialog=$window
press "$dialog" alt+e     # Replace the file
press "$dialog" Return    # OK: 90 degrees clockwise
for _ in $(seq 1 50); do window_viewable "Rotate/Flip" || break; sleep 0.1; done
window_viewable "Rotate/Flip" && fail "the Rotate/Flip dialog did not close"

size=""
for _ in $(seq 1 50); do
  size=$(/usr/bin/identify -format "%wx%h" "$fixture" 2>/dev/null || true)
  [ "$size" = "120x240" ] && break
  sleep 0.1
done
[ "$size" = "120x240" ] || fail "the file was not turned: $size"
echo "file turned: $size"
turned=""
for _ in $(seq 1 50); do
  if red=$(/usr/bin/python3 "$here/find_colour.py" <(/usr/bin/import -window root png:-) 201 41 31) &&
     blue=$(/usr/bin/python3 "$here/find_colour.py" <(/usr/bin/import -window root png:-) 31 41 201); then
    red_y=$(awk '{print $3}' <<<"$red")
    blue_y=$(awk '{print $3}' <<<"$blue")
    if [ "$red_y" -lt "$blue_y" ]; then turned=yes; break; fi
  fi
  sleep 0.1
done
[ -n "$turned" ] || fail "the screen does not show red above blue"
echo "shown turned: red around y=$red_y above blue around y=$blue_y"

sum=$(md5sum <"$fixture")
viewer=$(xwininfo -root -tree | grep -F "\"Pelora Viewer 2.0 - $fixture\"" | awk '{print $1}' | head -1)
press "$viewer" ctrl+a
wait_for_window "Adjust Color" || fail "Ctrl+A showed no Adjust Color dialog"
dialog=$window
press "$dialog" Tab       # from the model buttons to the R slider
press "$dialog" Home      # R to -255
# The dialog lies over the red half; the blue half loses its red too.
wait_for_colour "red taken out of the blue half" 0 41 201
press "$dialog" Escape
for _ in $(seq 1 50); do window_viewable "Adjust Color" || break; sleep 0.1; done
wait_for_colour "red back after Cancel" 201 41 31
[ "$(md5sum <"$fixture")" = "$sum" ] || fail "Adjust Color changed the file"
echo "rotate/flip and adjust colour as expected"
