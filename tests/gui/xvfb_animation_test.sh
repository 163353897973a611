#!/usr/bin/env bash
# The real pelora under Xvfb on an animated GIF of four solid frames, 500 ms
# each: screenshots taken over a few seconds must show the frames in turn, in
# their order, at the centre of the window. A screenshot on a loaded machine
# may take long enough to miss one frame, so a change may skip one colour,
# but never go back.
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
colours=("srgb(221,17,17)" "srgb(17,221,17)" "srgb(17,17,221)" "srgb(221,221,17)")
/usr/bin/convert -delay 50 -size 320x240 xc:'rgb(221,17,17)' xc:'rgb(17,221,17)' \
  xc:'rgb(17,17,221)' xc:'rgb(221,221,17)' -loop 0 "$fixture"

xvfb_start "$work"
pelora_start "$pelora" "$fixture" "$work"
window_centre

# The colours seen, each change noted once.
seen=()
for i in $(seq 1 80); do
  colour=$(screen_pixel "$centre_x" "$centre_y" "$work/shot.png")
  if [ ${#seen[@]} -eq 0 ] || [ "${seen[-1]}" != "$colour" ]; then
    seen+=("$colour")
    cp "$work/shot.png" "$work/frame-${#seen[@]}.png"
  fi
  [ ${#seen[@]} -ge 5 ] && break
done
echo "seen: ${seen[*]}"
index_of() {
  local k
  for k in 0 1 2 3; do [ "${colours[k]}" = "$1" ] && { echo "$k"; return; }; done
  echo -1
}
for colour in "${seen[@]}"; do
  [ "$(index_of "$colour")" -ge 0 ] || fail "pixel ($centre_x,$centre_y) showed $colour, no frame's colour"
done
[ ${#seen[@]} -ge 5 ] || fail "the picture did not change frame four times: ${seen[*]}"
# Each frame follows the one before it (or the one after that, when a slow
# screenshot missed a frame).
for ((k = 1; k < ${#seen[@]}; k++)); do
  step=$(( ($(index_of "${seen[k]}") - $(index_of "${seen[k - 1]}") + 4) % 4 ))
  [ "$step" -eq 1 ] || [ "$step" -eq 2 ] || fail "frames out of order: ${seen[*]}"
done
echo "frames shown in turn"
