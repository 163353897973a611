#!/usr/bin/env bash
# The real pelora under Xvfb: the browser's preview pane (left column, below
# the folder tree) shows the row selected in the file list, fitted into the
# pane. Rows are selected with real key presses: End reaches a Flash movie,
# which shows the grey placeholder with its line of text; Left goes back to a
# large picture, Home to the first one.
# Usage: xvfb_preview_test.sh PELORA WORKDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_lib.sh"
pelora=$1
work=$2
xvfb_require_ui_tools "$pelora"

rm -rf "$work"
pictures="$work/pictures"
mkdir -p "$pictures" "$work/home/config/Pelora"
# Colours that no window decoration or cell uses.
/usr/bin/convert -size 300x200 xc:'rgb(221,51,119)' -type TrueColor BMP3:"$pictures/a.bmp"
/usr/bin/convert -size 1200x900 xc:'rgb(34,187,102)' -type TrueColor BMP3:"$pictures/big.bmp"
printf 'FWS\006' >"$pictures/z.swf"
left_width=260
profile="$work/home/config/Pelora/Pelora 2.0.conf"
printf '[Info]\nbfolder=%s\nfAsso=1\ntip=0\n[Layout]\nLeftVieWidth=%d\nLeftViewHgh=180\n' \
  "$pictures" "$left_width" >"$profile"

xvfb_start "$work"
pelora_launch "$pelora" "$work" "Pelora"
geometry=$(xwininfo -id "$window")
win_left=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$geometry")
win_top=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$geometry")
win_height=$(awk '/Height:/ {print $NF}' <<<"$geometry")
# Inside the preview pane: the left column, below the tree, above the status bar.
region_x=$((win_left + 4))
region_y=$((win_top + 290))
region_w=$((left_width - 12))
region_h=$((win_height - 330))

# How many pixels of the preview region have colour R G B (0 when none).
count_in_preview() {
  /usr/bin/convert "$work/screen.png" -crop "${region_w}x${region_h}+${region_x}+${region_y}" +repage \
    "$work/preview.png"
  /usr/bin/python3 "$here/find_colour.py" "$work/preview.png" "$1" "$2" "$3" | awk '{print $1}' || true
}

# Waits until the preview region holds at least MIN pixels of R G B and none
# of the colour NOT (given as "r g b", or empty).
wait_for_preview() {
  local what=$1 r=$2 g=$3 b=$4 min=$5 not=${6:-} count=0 other=0
  for _ in $(seq 1 60); do
    /usr/bin/import -window root "$work/screen.png"
    count=$(count_in_preview "$r" "$g" "$b")
    other=0
    # shellcheck disable=SC2086
    [ -n "$not" ] && other=$(count_in_preview $not)
    if [ "$count" -ge "$min" ] && [ "$other" -eq 0 ]; then
      echo "$what: $count pixels of rgb($r,$g,$b) in the preview"
      return 0
    fi
    sleep 0.2
  done
  fail "$what: $count pixels of rgb($r,$g,$b), $other of rgb($not) in the preview (screenshot: $work/screen.png)"
}

# A thumbnail holds at most 80 x 66 pixels; the fitted preview far more.
wait_for_preview "a.bmp, the first row" 221 51 119 20000

# Focus the list (an empty place of it), then keys only.
xdotool mousemove $((win_left + 560)) $((win_top + 480)) click 1
xdotool key End
wait_for_preview "z.swf: the placeholder's grey" 128 128 128 20000 "221 51 119"
wait_for_preview "z.swf: the placeholder's line of text" 255 255 255 20 "34 187 102"

xdotool key Left
wait_for_preview "big.bmp after the movie" 34 187 102 20000 "255 255 255"

xdotool key Home
wait_for_preview "a.bmp again" 221 51 119 20000 "34 187 102"
echo "the preview follows the selected row"
