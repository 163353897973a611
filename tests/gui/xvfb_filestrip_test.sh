#!/usr/bin/env bash
# The viewer's filestrip in the real pelora under Xvfb: opened on one of four
# solid-colour pictures, the strip below the picture shows all four
# thumbnails in folder order on its background, the current cell framed; a
# click on the last thumbnail shows that picture, U hides the strip and
# shows it again, and dragged by its title bar to the left side it turns into
# a column.
# Usage: xvfb_filestrip_test.sh PELORA WORKDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_lib.sh"
pelora=$1
work=$2
xvfb_require_tools
command -v xdotool >/dev/null || fail "xdotool is missing (scripts/setup.sh installs it)"
/usr/bin/python3 -c "import PIL" 2>/dev/null || fail "Pillow is missing (scripts/setup.sh installs python3-pil)"
[ -x "$pelora" ] || fail "no program at $pelora"

rm -rf "$work"
pictures="$work/pictures"
mkdir -p "$pictures"
# Colours that no window decoration or cell uses.
colours=("17 153 221" "221 68 17" "34 170 68" "204 51 170")
names=(a b c d)
for i in 0 1 2 3; do
  read -r r g b <<<"${colours[$i]}"
  /usr/bin/convert -size 200x150 xc:"rgb($r,$g,$b)" -type TrueColor BMP3:"$pictures/${names[$i]}.bmp"
done

xvfb_start "$work"
pelora_start "$pelora" "$pictures/a.bmp" "$work"
window_centre
left=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $NF}')
bottom=$(($(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $NF}') + \
  $(xwininfo -id "$window" | awk '/Height:/ {print $NF}')))

# b, c and d, which only the strip shows: in one row below the picture, left
# to right in folder order, on the strip's background.
previous_x=0
row_y=""
for i in 1 2 3; do
  read -r r g b <<<"${colours[$i]}"
  wait_for_colour "thumbnail of ${names[$i]}.bmp" "$r" "$g" "$b"
  [ "$found_y" -gt "$centre_y" ] && [ "$found_y" -lt "$bottom" ] ||
    fail "${names[$i]}.bmp's thumbnail is at y $found_y, not in the strip below $centre_y"
  [ "$found_x" -gt "$previous_x" ] || fail "${names[$i]}.bmp's thumbnail is not right of the one before"
  [ -z "$row_y" ] || [ "$found_y" -eq "$row_y" ] || fail "the thumbnails are not in one row"
  row_y=$found_y
  previous_x=$found_x
done
d_x=$found_x
d_y=$found_y
colour=$(screen_pixel $((d_x + 60)) "$d_y" "$work/screen.png")
[ "$colour" = "srgb(74,74,74)" ] || fail "right of the last cell is $colour, not the strip's background"
# The current cell (a.bmp, the first) carries the highlight frame, left of b.
wait_for_colour "frame of the current cell" 170 181 212
[ "$found_x" -lt "$d_x" ] || fail "the highlight is not on the first cell"

# A click on d's thumbnail shows d.bmp and moves the frame there.
xdotool mousemove "$d_x" "$d_y" click 1
wait_for_window "Pelora Viewer 2.0 - $pictures/d.bmp" || fail "a click on the strip did not show d.bmp"
for _ in $(seq 1 50); do
  /usr/bin/import -window root "$work/screen.png"
  result=$(/usr/bin/python3 "$here/find_colour.py" "$work/screen.png" 170 181 212 || true)
  frame_x=$(awk '{print $2}' <<<"$result")
  [ "${frame_x:--1}" -gt $((d_x - 45)) ] && [ "$frame_x" -lt $((d_x + 45)) ] && break
  sleep 0.1
done
[ "${frame_x:--1}" -gt $((d_x - 45)) ] && [ "$frame_x" -lt $((d_x + 45)) ] ||
  fail "the highlight frame is at x ${frame_x:-none}, not around d's cell at $d_x"
echo "highlight frame around x $frame_x"

# U hides the strip: c's thumbnail goes from the screen.
xdotool mousemove "$centre_x" "$((centre_y - 60))"
xdotool key u
for _ in $(seq 1 50); do
  /usr/bin/import -window root "$work/screen.png"
  /usr/bin/python3 "$here/find_colour.py" "$work/screen.png" 34 170 68 >/dev/null || break
  sleep 0.1
done
/usr/bin/python3 "$here/find_colour.py" "$work/screen.png" 34 170 68 >/dev/null &&
  fail "the strip still shows after U"
echo "U hid the strip"

# U again, and a drag of the bar's title (left of the cells) to the window's
# left edge: the thumbnails stand in a column there.
xdotool key u
wait_for_colour "thumbnail of c.bmp, shown again" 34 170 68
xdotool mousemove $((left + 9)) "$found_y" mousedown 1 sleep 0.3 \
  mousemove $((left + 30)) $((centre_y + 50)) sleep 0.3 mousemove $((left + 10)) "$centre_y" sleep 0.3 \
  mousemove $((left + 4)) "$centre_y" sleep 0.5 mouseup 1
# (d.bmp is shown in the view as well: b and c tell the column.)
previous_y=0
column_x=""
for i in 1 2; do
  read -r r g b <<<"${colours[$i]}"
  for _ in $(seq 1 50); do
    wait_for_colour "thumbnail of ${names[$i]}.bmp" "$r" "$g" "$b"
    [ "$found_x" -lt $((left + 111)) ] && break
    sleep 0.1
  done
  [ "$found_x" -lt $((left + 111)) ] || fail "${names[$i]}.bmp's thumbnail is at x $found_x, not at the left side"
  [ "$found_y" -gt "$previous_y" ] || fail "${names[$i]}.bmp's thumbnail is not below the one before"
  [ -z "$column_x" ] || [ "$found_x" -eq "$column_x" ] || fail "the thumbnails are not in one column"
  column_x=$found_x
  previous_y=$found_y
done
echo "docked left: one column at x $column_x"
