#!/usr/bin/env bash
# Starts the real pelora under Xvfb on a fixture picture, waits until its
# window is mapped, and checks the window title (xprop) and the colour of a
# screen pixel inside the picture (ImageMagick's import of the root window).
# Usage: xvfb_viewer_test.sh PELORA WORKDIR
set -euo pipefail
source "$(dirname "$0")/xvfb_lib.sh"
pelora=$1
work=$2
xvfb_require_tools
[ -x "$pelora" ] || fail "no program at $pelora"

rm -rf "$work"
mkdir -p "$work/pictures"
fixture="$work/pictures/fixture.bmp"
# 320 x 240, a distinct colour that no window decoration uses.
/usr/bin/convert -size 320x240 xc:'rgb(17,153,221)' -type TrueColor BMP3:"$fixture"

xvfb_start "$work"
pelora_start "$pelora" "$fixture" "$work"

# The picture is centred in the view; the window's centre lies inside it.
window_centre
colour=""
for _ in $(seq 1 50); do
  colour=$(screen_pixel "$centre_x" "$centre_y" "$work/screen.png")
  case "$colour" in
    "srgb(17,153,221)") echo "pixel ($centre_x,$centre_y) is $colour"; exit 0 ;;
  esac
  sleep 0.1
done
fail "pixel ($centre_x,$centre_y) is $colour, not srgb(17,153,221)"
