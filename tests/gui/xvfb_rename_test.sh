#!/usr/bin/env bash
# Rename on the real pelora under Xvfb, with real key presses: F2 opens the
# Rename File dialog of libpondel.so; a new name typed and Return rename the
# file on disk, and the title and the screen show the renamed picture. A name
# with a '/' is refused with a message and moves nothing. Then Tools > Slide
# Set shows the Slide Show Setting dialog; Start writes its values and starts
# the show, which steps to the folder's next picture.
# Usage: xvfb_rename_test.sh PELORA WORKDIR
set -euo pipefail
source "$(dirname "$0")/xvfb_lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
pelora=$1
work=$2
xvfb_require_ui_tools "$pelora"
[ -f "$(dirname "$pelora")/libpondel.so" ] || fail "no libpondel.so beside $pelora"

rm -rf "$work"
mkdir -p "$work/pictures/sub"
fixture="$work/pictures/beach.bmp"
/usr/bin/convert -size 160x120 xc:'rgb(201,141,31)' -type TrueColor BMP3:"$fixture"
/usr/bin/convert -size 160x120 xc:'rgb(31,141,201)' -type TrueColor BMP3:"$work/pictures/zoo.bmp"

xvfb_start "$work"
pelora_start "$pelora" "$fixture" "$work"
press() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  sleep 0.2
  xdotool key "$2"
}
wait_for_colour "picture" 201 141 31
viewer=$window

rename_to() {
  press "$viewer" F2
  wait_for_window "Rename File" || fail "F2 showed no Rename File dialog"
  dialog=$window
  press "$dialog" ctrl+a
  xdotool type --delay 20 "$1"
  press "$dialog" Return
  for _ in $(seq 1 50); do
    xwininfo -id "$dialog" 2>/dev/null | grep -q "IsViewable" || return 0
    sleep 0.1
  done
  fail "the Rename File dialog did not close"
}

rename_to "sunset.bmp"
renamed="$work/pictures/sunset.bmp"
for _ in $(seq 1 50); do [ -f "$renamed" ] && break; sleep 0.1; done
[ -f "$renamed" ] || fail "the file was not renamed: $(ls "$work/pictures")"
[ -e "$fixture" ] && fail "the old name is still there"
echo "renamed on disk: $(ls "$work/pictures" | tr '\n' ' ')"
wait_for_window "Pelora Viewer 2.0 - $renamed" || fail "the title does not show $renamed"
echo "title: $(xprop -id "$window" WM_NAME)"
wait_for_colour "picture after the rename" 201 141 31

viewer=$window
rename_to "sub/away.bmp"
wait_for_window "Rename File" || fail "no message for a name with a '/'"
message=$window
press "$message" Return
[ -f "$renamed" ] || fail "the refused name moved the file"
[ -e "$work/pictures/sub/away.bmp" ] && fail "the file went into sub/"
echo "a name with '/' refused; the file stays"

wait_for_window "Pelora Viewer 2.0 - $renamed" || fail "the viewer is gone"
viewer=$window
press "$viewer" alt+t
sleep 0.3
xdotool key l
wait_for_window "Slide Show Setting" || fail "Tools > Slide Set showed no Slide Show Setting dialog"
dialog=$window
press "$dialog" alt+r   # Reverse
press "$dialog" Return  # Start
profile="$work/home/config/Pelora/Pelora 2.0.conf"
for _ in $(seq 1 50); do grep -q "slideSeq=2" "$profile" 2>/dev/null && break; sleep 0.1; done
grep -q "slideSeq=2" "$profile" || fail "Start did not write the values: $(cat "$profile" 2>/dev/null)"
echo "values written: $(grep -i slide "$profile" | tr '\n' ' ')"
wait_for_window "Pelora Viewer 2.0 - $work/pictures/zoo.bmp" || fail "the slide show did not step on"
wait_for_colour "next picture of the show" 31 141 201
