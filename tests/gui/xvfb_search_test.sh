#!/usr/bin/env bash
# The real pelora under Xvfb searching files: F3 shows the search form at the
# shown folder; typing "cat" and Return starts the search, whose results
# replace the folder list: the thumbnail of sub/wildcat.bmp (found below the
# folder) shows and dog.bmp (shown in the folder, not matching) goes. Ctrl+F
# brings the folder list back.
# Usage: xvfb_search_test.sh PELORA WORKDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_lib.sh"
pelora=$1
work=$2
xvfb_require_ui_tools "$pelora"

rm -rf "$work"
pictures="$work/pictures"
mkdir -p "$pictures/sub" "$work/home/config/Pelora"
# Colours that no window decoration or cell uses.
/usr/bin/convert -size 120x90 xc:'rgb(34,187,102)' -type TrueColor BMP3:"$pictures/sub/wildcat.bmp"
/usr/bin/convert -size 120x90 xc:'rgb(200,40,160)' -type TrueColor BMP3:"$pictures/dog.bmp"
profile="$work/home/config/Pelora/Pelora 2.0.conf"
printf '[Info]\nbfolder=%s\nfAsso=1\ntip=0\n' "$pictures" >"$profile"

shot() { /usr/bin/import -window root "$work/screen.png"; }
on_screen() { /usr/bin/python3 "$here/find_colour.py" "$work/screen.png" "$@" >/dev/null; }

# Waits until colour R G B is on the screen (WANT=yes) or gone (WANT=no).
wait_colour() {
  local what=$1 want=$2 r=$3 g=$4 b=$5
  for _ in $(seq 1 60); do
    shot
    if on_screen "$r" "$g" "$b"; then
      [ "$want" = yes ] && { echo "$what: rgb($r,$g,$b) shows"; return 0; }
    else
      [ "$want" = no ] && { echo "$what: rgb($r,$g,$b) gone"; return 0; }
    fi
    sleep 0.2
  done
  fail "$what: rgb($r,$g,$b) $( [ "$want" = yes ] && echo "never showed" || echo "never went") (screenshot: $work/screen.png)"
}

focus_window() {
  window_centre
  xdotool mousemove "$centre_x" "$centre_y"
  xdotool windowfocus "$window" 2>/dev/null || true
}

xvfb_start "$work"
pelora_launch "$pelora" "$work" "Pelora"
echo "browser window $window"
wait_colour "dog.bmp in the folder list" yes 200 40 160
on_screen 34 187 102 && fail "wildcat.bmp shows before any search"

focus_window
xdotool key F3
sleep 0.3
xdotool type --delay 50 "cat"
xdotool key Return
wait_colour "wildcat.bmp found below the folder" yes 34 187 102
wait_colour "dog.bmp, which does not match" no 200 40 160

# Folder (Ctrl+F): the tree and the folder list again.
focus_window
xdotool key ctrl+f
wait_colour "dog.bmp in the folder list again" yes 200 40 160
wait_colour "the search results" no 34 187 102
echo "search form and results came and went"
