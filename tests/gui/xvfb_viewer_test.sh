#!/usr/bin/env bash
# Starts the real pelora under Xvfb on a fixture picture, waits until its
# window is mapped, and checks the window title (xprop) and the colour of a
# screen pixel inside the picture (ImageMagick's import of the root window).
# Usage: xvfb_viewer_test.sh PELORA WORKDIR
set -euo pipefail
pelora=$1
work=$2

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in Xvfb xprop xwininfo xdpyinfo /usr/bin/import /usr/bin/convert; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done
[ -x "$pelora" ] || fail "no program at $pelora"

rm -rf "$work"
mkdir -p "$work/pictures" "$work/home"
fixture="$work/pictures/fixture.bmp"
# 320 x 240, a distinct colour that no window decoration uses.
/usr/bin/convert -size 320x240 xc:'rgb(17,153,221)' -type TrueColor BMP3:"$fixture"

# Xvfb picks a free display itself and writes its number once it accepts
# connections, so parallel runs never race for one.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
pelora_pid=""
cleanup() {
  [ -n "$pelora_pid" ] && kill "$pelora_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
display=":$(tr -d '[:space:]' <"$work/display")"
export DISPLAY=$display
xdpyinfo >/dev/null 2>&1 || fail "no X server answers on $display"

# A profile of its own, so the user's settings neither matter nor change.
HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/home" \
  QT_QPA_PLATFORM=xcb "$pelora" "$fixture" >"$work/pelora.log" 2>&1 &
pelora_pid=$!

title="Pelora Viewer 2.0 - $fixture"
window=""
for _ in $(seq 1 100); do
  kill -0 "$pelora_pid" 2>/dev/null || fail "pelora exited: $(cat "$work/pelora.log")"
  window=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | awk '{print $1}' | head -1 || true)
  if [ -n "$window" ] && xwininfo -id "$window" | grep -q "Map State: IsViewable"; then break; fi
  window=""
  sleep 0.1
done
[ -n "$window" ] || fail "no mapped window titled '$title'"

name=$(xprop -id "$window" _NET_WM_NAME WM_NAME)
echo "$name"
grep -qF "\"$title\"" <<<"$name" || fail "title is not '$title': $name"

# The picture is centred in the view; the window's centre lies inside it.
geometry=$(xwininfo -id "$window")
left=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$geometry")
top=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$geometry")
width=$(awk '/Width:/ {print $NF}' <<<"$geometry")
height=$(awk '/Height:/ {print $NF}' <<<"$geometry")
x=$((left + width / 2))
y=$((top + height / 2))
colour=""
for _ in $(seq 1 50); do
  /usr/bin/import -window root "$work/screen.png"
  colour=$(/usr/bin/convert "$work/screen.png" -format "%[pixel:p{$x,$y}]" info:)
  case "$colour" in
    "srgb(17,153,221)") echo "pixel ($x,$y) is $colour"; exit 0 ;;
  esac
  sleep 0.1
done
fail "pixel ($x,$y) is $colour, not srgb(17,153,221)"
