#!/usr/bin/env bash
# The real pelora under Xvfb on an animated GIF of three solid frames, 300 ms
# each: screenshots taken over two seconds must show the frames in turn, in
# their order, at the centre of the window.
# Usage: xvfb_animation_test.sh PELORA WORKDIR
set -euo pipefail
source "$(dirname "$0")/xvfb_lib.sh"
pelora=$1
work=$2
xvfb_require_tools
[ -x "$pelora" ] || fail "no program at $pelora"

rm -rf "$work"
mkdir -p "$work/pictures"
fixture="$work/pictures/three.gif"
red="srgb(221,17,17)" green="srgb(17,221,17)" blue="srgb(17,17,221)"
/usr/bin/convert -delay 30 -size 320x240 xc:'rgb(221,17,17)' xc:'rgb(17,221,17)' \
  xc:'rgb(17,17,221)' -loop 0 "$fixture"

xvfb_start "$work"
pelora_start "$pelora" "$fixture" "$work"
window_centre

# The colours seen, each change noted once.
seen=()
for i in $(seq 1 40); do
  colour=$(screen_pixel "$centre_x" "$centre_y" "$work/shot.png")
  if [ ${#seen[@]} -eq 0 ] || [ "${seen[-1]}" != "$colour" ]; then
    seen+=("$colour")
    cp "$work/shot.png" "$work/frame-${#seen[@]}.png"
  fi
  [ ${#seen[@]} -ge 5 ] && break
done
echo "seen: ${seen[*]}"
for colour in "${seen[@]}"; do
  case "$colour" in
    "$red" | "$green" | "$blue") ;;
    *) fail "pixel ($centre_x,$centre_y) showed $colour, no frame's colour" ;;
  esac
done
[ ${#seen[@]} -ge 4 ] || fail "the picture did not change frame three times: ${seen[*]}"
# Each frame follows the one before it: red, green, blue, red, ...
next_of() { case "$1" in "$red") echo "$green" ;; "$green") echo "$blue" ;; *) echo "$red" ;; esac; }
for ((k = 1; k < ${#seen[@]}; k++)); do
  [ "${seen[k]}" = "$(next_of "${seen[k - 1]}")" ] ||
    fail "frames out of order: ${seen[*]}"
done
echo "frames shown in turn"
