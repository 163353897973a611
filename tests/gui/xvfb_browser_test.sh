#!/usr/bin/env bash
# The real pelora under Xvfb, started without a file: the browser opens at
# the last folder ("bfolder") in thumbnail style with its thumbnails drawn in
# the thumbnail view's colours; a double click on a thumbnail opens the
# viewer on that image; closing the viewer brings the browser back; closing
# the browser ends the program and its settings bring it back the same way.
# Usage: xvfb_browser_test.sh PELORA WORKDIR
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
/usr/bin/convert -size 160x120 xc:'rgb(17,153,221)' -type TrueColor BMP3:"$pictures/a.bmp"
/usr/bin/convert -size 120x160 xc:'rgb(221,68,17)' -type TrueColor BMP3:"$pictures/b.bmp"
profile="$work/home/config/Pelora/Pelora 2.0.conf"
left_width=200
printf '[Info]\nbfolder=%s\nfAsso=1\ntip=0\n[Layout]\nLeftVieWidth=%d\n' "$pictures" "$left_width" \
  >"$profile"


focus() { xdotool mousemove "$1" "$2"; xdotool windowfocus "$window" 2>/dev/null || true; }

xvfb_start "$work"
pelora_launch "$pelora" "$work" "Pelora"
browser=$window
echo "browser window $browser"
# The preview pane (left column) shows the selected a.bmp too: thumbnails
# are looked for right of it.
list_x=$(($(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $NF}') + left_width + 8))

# The thumbnail view: its background, a cell, both thumbnails, the BMP
# caption colour of the row that is not selected.
wait_for_colour "list background" 138 138 128
wait_for_colour "cell" 236 233 216
wait_for_colour "thumbnail of b.bmp" 221 68 17
wait_for_colour "caption of an unselected BMP" 227 227 255
wait_for_colour "thumbnail of a.bmp" 17 153 221 0 "$list_x"

# A double click on a.bmp's thumbnail opens the viewer on it.
focus "$found_x" "$found_y"
xdotool mousemove "$found_x" "$found_y" click --repeat 2 --delay 80 1
wait_for_window "Pelora Viewer 2.0 - $pictures/a.bmp" || fail "the viewer did not open a.bmp"
viewer=$window
window_viewable "Pelora" && fail "the browser is still shown beside the viewer"
window_centre
wait_for_colour "a.bmp in the viewer" 17 153 221

# Closing the viewer brings the browser back.
focus "$centre_x" "$centre_y"
xdotool key alt+F4
for _ in $(seq 1 50); do window_viewable "Pelora" && break; sleep 0.1; done
window_viewable "Pelora" || fail "closing the viewer did not bring the browser back"
echo "browser back after the viewer closed"

# Closing the browser ends the program and keeps its settings.
wait_for_window "Pelora" || fail "no browser window"
window_centre
focus "$centre_x" "$centre_y"
xdotool key alt+x
for _ in $(seq 1 100); do kill -0 "$pelora_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pelora_pid" 2>/dev/null && fail "closing the browser did not end the program"
grep -q "^mfLeft=" "$profile" || fail "the browser's layout was not saved: $(cat "$profile")"
grep -qF "bfolder=$pictures" "$profile" || fail "the shown folder was not saved: $(cat "$profile")"

# Started again, it comes back at that folder with the thumbnails.
pelora_launch "$pelora" "$work" "Pelora"
# From the database this time: a JPEG stream, so near the colour.
list_x=$(($(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $NF}') + left_width + 8))
wait_for_colour "thumbnail of a.bmp after a restart" 17 153 221 8 "$list_x"
echo "settings survived a restart"
