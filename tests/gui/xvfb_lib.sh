# Shared steps of the tests that run the real pelora under Xvfb. Source it,
# then call xvfb_start WORKDIR and pelora_start PELORA FILE.
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

xvfb_require_tools() {
  for tool in Xvfb xprop xwininfo xdpyinfo /usr/bin/import /usr/bin/convert; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
  done
}

xvfb_pid=""
pelora_pid=""
xvfb_cleanup() {
  [ -n "$pelora_pid" ] && kill "$pelora_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}

# Starts a server on a free display and exports DISPLAY. -noreset: without it
# the server resets when its last client leaves (here: xdpyinfo), and a
# client connecting during that reset is refused.
xvfb_start() {
  local work=$1
  trap xvfb_cleanup EXIT
  Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
  # The number is written once the server listens; still, give a loaded
  # machine a few tries before calling the display dead.
  for _ in $(seq 1 20); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "no X server answers on $DISPLAY: $(cat "$work/xvfb.log")"
}

# With libMavrel.so and libtip.so beside the program, a fresh profile would
# open File Associations and the tip of the day first. Unless the test asks
# for a fresh profile (PELORA_FRESH_PROFILE=1), the profile in WORK/home gets
# "fAsso" = 1 and "tip" = 0 in section "Info" where it lacks them; the test's
# own values stay.
seed_profile() {
  [ "${PELORA_FRESH_PROFILE:-0}" = 1 ] && return 0
  local profile="$1/home/config/Pelora/Pelora 2.0.conf" missing=""
  mkdir -p "$(dirname "$profile")"
  touch "$profile"
  info_has() {
    awk -v key="$1=" '/^\[/ {section = tolower($0)}
      section == "[info]" && index($0, key) == 1 {found = 1} END {exit !found}' "$profile"
  }
  info_has fAsso || missing+="fAsso=1\n"
  info_has tip || missing+="tip=0\n"
  [ -n "$missing" ] || return 0
  awk -v add="$missing" 'BEGIN {gsub(/\\n/, "\n", add)}
    {print} tolower($0) == "[info]" && !done {printf "%s", add; done = 1}
    END {if (!done) printf "[Info]\n%s", add}' "$profile" >"$profile.seeded"
  mv "$profile.seeded" "$profile"
}

# Starts pelora on FILE with a profile of its own, so the user's settings
# neither matter nor change, and waits for its mapped window; sets $window.
pelora_start() {
  local pelora=$1 file=$2 work=$3
  mkdir -p "$work/home"
  seed_profile "$work"
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/home" \
    QT_QPA_PLATFORM=xcb "$pelora" "$file" >"$work/pelora.log" 2>&1 &
  pelora_pid=$!
  local title="Pelora Viewer 2.0 - $file"
  window=""
  for _ in $(seq 1 100); do
    kill -0 "$pelora_pid" 2>/dev/null || fail "pelora exited: $(cat "$work/pelora.log")"
    window=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | awk '{print $1}' | head -1 || true)
    if [ -n "$window" ] && xwininfo -id "$window" | grep -q "Map State: IsViewable"; then break; fi
    window=""
    sleep 0.1
  done
  [ -n "$window" ] || fail "no mapped window titled '$title'"
  local name
  name=$(xprop -id "$window" _NET_WM_NAME WM_NAME)
  echo "$name"
  grep -qF "\"$title\"" <<<"$name" || fail "title is not '$title': $name"
}

# The screen position of the centre of $window: sets $centre_x, $centre_y.
window_centre() {
  local geometry left top width height
  geometry=$(xwininfo -id "$window")
  left=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$geometry")
  top=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$geometry")
  width=$(awk '/Width:/ {print $NF}' <<<"$geometry")
  height=$(awk '/Height:/ {print $NF}' <<<"$geometry")
  centre_x=$((left + width / 2))
  centre_y=$((top + height / 2))
}

# Prints the colour of screen pixel (X, Y), as srgb(r,g,b); the screenshot is
# kept as SHOT.
screen_pixel() {
  local x=$1 y=$2 shot=$3
  /usr/bin/import -window root "$shot"
  /usr/bin/convert "$shot" -format "%[pixel:p{$x,$y}]" info:
}

# Starts pelora with ARGS (none: the browser) and the profile in $work/home,
# and waits until a mapped window has TITLE; sets $window and $pelora_pid.
pelora_launch() {
  local pelora=$1 work=$2 title=$3
  shift 3
  mkdir -p "$work/home"
  seed_profile "$work"
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/home" \
    XDG_DATA_HOME="$work/home/data" QT_QPA_PLATFORM=xcb "$pelora" "$@" >>"$work/pelora.log" 2>&1 &
  pelora_pid=$!
  wait_for_window "$title" || fail "no mapped window titled '$title'"
}

# Waits until a mapped window has TITLE; sets $window.
wait_for_window() {
  local title=$1
  window=""
  for _ in $(seq 1 150); do
    kill -0 "$pelora_pid" 2>/dev/null || fail "pelora exited: $(cat "$work/pelora.log")"
    window=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | awk '{print $1}' | head -1 || true)
    if [ -n "$window" ] && xwininfo -id "$window" | grep -q "Map State: IsViewable"; then return 0; fi
    window=""
    sleep 0.1
  done
  return 1
}

# Whether the window with TITLE is mapped and viewable.
window_viewable() {
  local id
  id=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$1\"" | awk '{print $1}' | head -1 || true)
  [ -n "$id" ] && xwininfo -id "$id" | grep -q "Map State: IsViewable"
}

# Waits until the screen shows colour R G B (within TOLERANCE per channel),
# looking only right of screen column FROM_X when it is given; sets
# $found_x, $found_y. Needs $work and $here.
wait_for_colour() {
  local what=$1 r=$2 g=$3 b=$4 tolerance=${5:-0} from_x=${6:-0} result=""
  for _ in $(seq 1 75); do
    /usr/bin/import -window root "$work/screen.png"
    /usr/bin/convert "$work/screen.png" -crop "+${from_x}+0" +repage "$work/searched.png"
    if result=$(/usr/bin/python3 "$here/find_colour.py" "$work/searched.png" "$r" "$g" "$b" "$tolerance"); then
      found_x=$(($(awk '{print $2}' <<<"$result") + from_x))
      found_y=$(awk '{print $3}' <<<"$result")
      echo "$what: rgb($r,$g,$b) around ($found_x,$found_y)"
      return 0
    fi
    sleep 0.2
  done
  fail "$what: rgb($r,$g,$b) is not on the screen (screenshot: $work/screen.png)"
}

# The tools of the tests that drive the browser with keys and the mouse and
# look at colours, any further TOOLS, and the program PELORA.
xvfb_require_ui_tools() {
  local pelora=$1 tool
  shift
  xvfb_require_tools
  for tool in xdotool "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
  done
  /usr/bin/python3 -c "import PIL" 2>/dev/null || fail "Pillow is missing (scripts/setup.sh installs python3-pil)"
  [ -x "$pelora" ] || fail "no program at $pelora"
}
