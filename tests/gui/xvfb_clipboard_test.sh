#!/usr/bin/env bash
# Files between the real pelora and other programs under Xvfb, through the
# clipboard as file managers use it: Copy and Cut read back with xclip in
# the file managers' formats; files put on the clipboard by xclip as a file
# manager would (a copy as text/uri-list, a cut as x-special/gnome-copied-files)
# paste into the shown folder with the right effect; a file another program
# creates in the folder shows up in the list with its thumbnail.
# Usage: xvfb_clipboard_test.sh PELORA WORKDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_lib.sh"
pelora=$1
work=$2
xvfb_require_ui_tools "$pelora" xclip

rm -rf "$work"
pictures="$work/pictures"
other="$work/other folder"
mkdir -p "$pictures" "$other" "$work/home/config/Pelora"
bmp() { /usr/bin/convert -size 120x90 xc:"$1" -type TrueColor BMP3:"$2"; }
bmp 'rgb(17,153,221)' "$pictures/a.bmp"
bmp 'rgb(221,68,17)' "$other/b.bmp"
bmp 'rgb(34,170,68)' "$other/c.bmp"
profile="$work/home/config/Pelora/Pelora 2.0.conf"
left_width=200
printf '[Info]\nbfolder=%s\nfAsso=1\ntip=0\n[Layout]\nLeftVieWidth=%d\n' "$pictures" "$left_width" \
  >"$profile"


# What the clipboard holds as TYPE, once it holds it (Qt answers a moment later).
clipboard_as() {
  local type=$1 text=""
  for _ in $(seq 1 30); do
    text=$(xclip -selection clipboard -o -t "$type" 2>/dev/null || true)
    [ -n "$text" ] && break
    sleep 0.1
  done
  printf '%s' "$text"
}

expect_equal() {
  [ "$2" = "$3" ] || fail "$1: expected '$3', got '$2'"
  echo "$1: ok"
}

wait_for_file() {
  for _ in $(seq 1 100); do [ -e "$1" ] && return 0; sleep 0.1; done
  fail "$2: $1 did not appear"
}

xvfb_start "$work"
pelora_launch "$pelora" "$work" "Pelora"
echo "browser window $window"
# The preview (left column) shows the selected picture too: the list is
# looked at right of it.
list_x=$(($(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $NF}') + left_width + 8))
wait_for_colour "thumbnail of a.bmp" 17 153 221 0 "$list_x"
xdotool mousemove "$found_x" "$found_y" click 1
sleep 0.3

uri="file://${pictures// /%20}/a.bmp"
xdotool key ctrl+c
expect_equal "Copy as GNOME's list" "$(clipboard_as x-special/gnome-copied-files)" "$(printf 'copy\n%s' "$uri")"
expect_equal "Copy as a URI list" "$(clipboard_as text/uri-list | tr -d '\r')" "$uri"
expect_equal "Copy for KDE" "$(clipboard_as application/x-kde-cutselection)" "0"
xdotool key ctrl+x
sleep 0.3
expect_equal "Cut as GNOME's list" "$(clipboard_as x-special/gnome-copied-files)" "$(printf 'cut\n%s' "$uri")"
expect_equal "Cut for KDE" "$(clipboard_as application/x-kde-cutselection)" "1"

# A file manager's copy: pasted, the source stays.
printf 'file://%s/b.bmp\r\n' "${other// /%20}" | xclip -selection clipboard -t text/uri-list -i
sleep 0.3
xdotool key ctrl+v
wait_for_file "$pictures/b.bmp" "paste of a copy"
[ -e "$other/b.bmp" ] || fail "paste of a copy removed its source"
wait_for_colour "pasted b.bmp in the list" 221 68 17 0 "$list_x"
cmp -s "$pictures/b.bmp" "$other/b.bmp" || fail "the pasted copy differs from its source"

# A file manager's cut: moved.
printf 'cut\nfile://%s/c.bmp' "${other// /%20}" | xclip -selection clipboard -t x-special/gnome-copied-files -i
sleep 0.3
xdotool key ctrl+v
wait_for_file "$pictures/c.bmp" "paste of a cut"
for _ in $(seq 1 50); do [ -e "$other/c.bmp" ] || break; sleep 0.1; done
[ -e "$other/c.bmp" ] && fail "paste of a cut left its source"
wait_for_colour "moved c.bmp in the list" 34 170 68 0 "$list_x"
echo "pasted a copy and a cut"

# Another program writes a file into the shown folder.
bmp 'rgb(187,51,170)' "$work/d.bmp"
mv "$work/d.bmp" "$pictures/d.bmp"
wait_for_colour "d.bmp made by another program" 187 51 170 0 "$list_x"
echo "the list followed another program's file"
