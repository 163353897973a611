#!/usr/bin/env bash
# Capture on the real pelora under Xvfb (no window manager), through
# libCapture.so, with real keys and mouse (xdotool):
# - a second pelora shows a red picture partly under the viewer (which
#   shows a green one); Ctrl+F writes capture1.bmp into a capture folder
#   that did not exist, the viewer shows it (title), and the file holds the
#   whole red window but no green: the viewer was out of the way;
# - Ctrl+L and a drag from (100,100) to (300,220) give a 200x120 capture2.bmp;
# - Ctrl+L and Escape capture nothing, and the viewer comes back;
# - Ctrl+W and a click on the red window give a file of that window's size;
# - Ctrl+D, Return in "Specify the width and height" (32 x 32) and a click
#   give a 32x32 file.
# Usage: xvfb_capture_test.sh PELORA WORKDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_lib.sh"
pelora=$1
work=$2
xvfb_require_ui_tools "$pelora" identify
[ -f "$(dirname "$pelora")/libCapture.so" ] || fail "no libCapture.so beside $pelora"
unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY XDG_SESSION_TYPE

rm -rf "$work"
mkdir -p "$work/pictures" "$work/home/config/Pelora" "$work/other/config/Pelora"
/usr/bin/convert -size 320x240 xc:'rgb(40,190,60)' -type TrueColor BMP3:"$work/pictures/green.bmp"
/usr/bin/convert -size 320x240 xc:'rgb(210,30,40)' -type TrueColor BMP3:"$work/pictures/red.bmp"
captures="$work/captures"
printf '[Info]\nfAsso=1\ntip=0\n[ViewFr]\nImgDockShowing=0\n[Capture]\nlocation=%s/\nimgFmt=1\n' \
  "$captures" >"$work/home/config/Pelora/Pelora 2.0.conf"
# The red viewer sits at (600,400), under the lower right of the green one.
printf '[Info]\nfAsso=1\ntip=0\n[ViewFr]\nImgDockShowing=0\nvfLeft=600\nvfTop=400\nvfRight=1000\nvfBottom=740\n' \
  >"$work/other/config/Pelora/Pelora 2.0.conf"

xvfb_start "$work"
HOME="$work/other" XDG_CONFIG_HOME="$work/other/config" XDG_RUNTIME_DIR="$work/other" \
  QT_QPA_PLATFORM=xcb "$pelora" "$work/pictures/red.bmp" >"$work/other.log" 2>&1 &
other_pid=$!
trap 'kill $other_pid 2>/dev/null || true; xvfb_cleanup' EXIT
wait_for_colour "the red viewer" 210 30 40
red_window=$(xwininfo -root -tree | grep -F "red.bmp\"" | awk '{print $1}' | head -1)
[ -n "$red_window" ] || fail "no window of the red viewer"
pelora_start "$pelora" "$work/pictures/green.bmp" "$work"
viewer=$window
wait_for_colour "the green viewer" 40 190 60

press() {
  xdotool windowfocus --sync "$viewer" 2>/dev/null || true
  sleep 0.2
  xdotool key "$1"
}
wait_for_file() {
  for _ in $(seq 1 100); do [ -s "$1" ] && return 0; sleep 0.1; done
  fail "no $1: $(ls "$captures" 2>&1)"
}
wait_for_title() {
  wait_for_window "Pelora Viewer 2.0 - $1" || fail "the viewer does not show $1"
  viewer=$window
}
# The overlay with the still is up when the viewer is gone from the screen.
wait_for_overlay() {
  for _ in $(seq 1 50); do
    window_viewable "Capture" && return 0
    sleep 0.1
  done
  fail "no capture overlay on the screen"
}

# Full Screen.
press ctrl+f
wait_for_file "$captures/capture1.bmp"
wait_for_title "$captures/capture1.bmp"
described=$(identify -format "%wx%h" "$captures/capture1.bmp")
echo "capture1.bmp: $described"
[ "$described" = "1024x768" ] || fail "capture1.bmp is '$described', not the 1024x768 screen"
red=$(/usr/bin/python3 "$here/find_colour.py" "$captures/capture1.bmp" 210 30 40) ||
  fail "capture1.bmp holds no red"
red_geometry=$(xwininfo -id "$red_window")
red_width=$(awk '/Width:/ {print $NF}' <<<"$red_geometry")
red_height=$(awk '/Height:/ {print $NF}' <<<"$red_geometry")
echo "red in the capture: $red"
/usr/bin/python3 "$here/find_colour.py" "$captures/capture1.bmp" 40 190 60 >/dev/null &&
  fail "capture1.bmp shows the green viewer: it was not hidden"
# The whole red picture is there, also the part the green viewer covered.
[ "$(awk '{print $1}' <<<"$red")" -ge $((320 * 240)) ] || fail "part of the red picture is missing: $red"

# Select Area.
press ctrl+l
wait_for_overlay
xdotool mousemove 100 100 mousedown 1 mousemove 200 160 mousemove 300 220 mouseup 1
wait_for_file "$captures/capture2.bmp"
wait_for_title "$captures/capture2.bmp"
described=$(identify -format "%wx%h" "$captures/capture2.bmp")
echo "capture2.bmp: $described"
[ "$described" = "200x120" ] || fail "the dragged area gave '$described', not 200x120"

# Escape cancels: nothing written, the viewer back.
press ctrl+l
wait_for_overlay
xdotool key Escape
for _ in $(seq 1 50); do window_viewable "Capture" || break; sleep 0.1; done
wait_for_title "$captures/capture2.bmp"
sleep 0.5
[ ! -e "$captures/capture3.bmp" ] || fail "Escape still wrote capture3.bmp"

# Window Object: the red viewer's window.
press ctrl+w
wait_for_overlay
xdotool mousemove 800 600 click 1
wait_for_file "$captures/capture3.bmp"
wait_for_title "$captures/capture3.bmp"
described=$(identify -format '%wx%h' "$captures/capture3.bmp")
echo "capture3.bmp: $described (the red window is ${red_width}x${red_height})"
[ "$described" = "${red_width}x${red_height}" ] || fail "the window capture is $described"
/usr/bin/python3 "$here/find_colour.py" "$captures/capture3.bmp" 210 30 40 >/dev/null ||
  fail "the window capture holds no red"

# Definite Area: 32 x 32 placed by a click.
press ctrl+d
wait_for_window "Specify the width and height" || fail "Ctrl+D showed no size dialog"
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 0.2
xdotool key Return
wait_for_overlay
xdotool mousemove 700 450 click 1
wait_for_file "$captures/capture4.bmp"
described=$(identify -format '%wx%h' "$captures/capture4.bmp")
echo "capture4.bmp: $described"
[ "$described" = "32x32" ] || fail "the definite area is $described, not 32x32"
echo "PASS"
