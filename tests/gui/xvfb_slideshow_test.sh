#!/usr/bin/env bash
# The real pelora under Xvfb (no window manager) plays a slide show over a
# folder of three solid pictures, started with the Pause key through XTEST
# (xdotool). The profile asks for one pass with effects: the frame covers the
# screen, the second and third pictures come in turn, then the show stops and
# the frame leaves full screen without going back to the first picture.
# Usage: xvfb_slideshow_test.sh PELORA WORKDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_lib.sh"
pelora=$1
work=$2
xvfb_require_tools
command -v xdotool >/dev/null || fail "xdotool is missing (scripts/setup.sh installs it)"
[ -x "$pelora" ] || fail "no program at $pelora"

rm -rf "$work"
pictures="$work/pictures"
mkdir -p "$pictures" "$work/home/config/Pelora"
# Colours that no window decoration uses.
/usr/bin/convert -size 320x240 xc:'rgb(221,68,17)' -type TrueColor BMP3:"$pictures/1.bmp"
/usr/bin/convert -size 320x240 xc:'rgb(17,153,221)' -type TrueColor BMP3:"$pictures/2.bmp"
/usr/bin/convert -size 320x240 xc:'rgb(34,187,102)' -type TrueColor BMP3:"$pictures/3.bmp"
# The filestrip is off: its thumbnails would show the pictures' colours too.
printf '[ViewFr]\nslideStyle=2\nslideSeq=1\nbSlideRepeat=0\nslideDelay=2500\nbSlideFullscreen=0\nImgDockShowing=0\n' \
  >"$work/home/config/Pelora/Pelora 2.0.conf"

xvfb_start "$work"
pelora_start "$pelora" "$pictures/1.bmp" "$work"
window_centre
wait_for_colour "first picture" 221 68 17

frame_geometry() {
  xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x "," y "," w "x" h}'
}
normal=$(frame_geometry)
xdotool mousemove "$centre_x" "$centre_y"
xdotool windowfocus "$window" 2>/dev/null || true
xdotool key Pause

# The effect style makes the frame cover the screen.
covered=""
for _ in $(seq 1 50); do
  covered=$(frame_geometry)
  [ "$covered" = "0,0,1024x768" ] && break
  sleep 0.1
done
[ "$covered" = "0,0,1024x768" ] || fail "the show did not enter full screen: frame at $covered"
echo "full screen: $covered"

wait_for_colour "second picture" 17 153 221
wait_for_window "Pelora Viewer 2.0 - $pictures/2.bmp" || fail "the title does not name 2.bmp"
wait_for_colour "third picture" 34 187 102
wait_for_window "Pelora Viewer 2.0 - $pictures/3.bmp" || fail "the title does not name 3.bmp"

# One delay after the last picture the show ends and leaves full screen.
back=""
for _ in $(seq 1 100); do
  back=$(frame_geometry)
  [ "$back" = "$normal" ] && break
  sleep 0.1
done
[ "$back" = "$normal" ] || fail "the frame stayed at $back after the show (before: $normal)"
echo "after the show: $back"

# Two more delays: no further step.
sleep 5
window_viewable "Pelora Viewer 2.0 - $pictures/3.bmp" || fail "the show went on after one pass"
/usr/bin/import -window root "$work/after.png"
if /usr/bin/python3 "$here/find_colour.py" "$work/after.png" 221 68 17 >/dev/null; then
  fail "the first picture came back after a one-pass show (screenshot: $work/after.png)"
fi
/usr/bin/python3 "$here/find_colour.py" "$work/after.png" 34 187 102 >/dev/null ||
  fail "the third picture is not on the screen after the show (screenshot: $work/after.png)"
echo "one pass over three pictures, then the show stopped"
