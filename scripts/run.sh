#!/usr/bin/env bash
# Sets up what is missing, builds Pelora and starts the viewer with the
# arguments given (an image file, a folder, or nothing for the browser).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target pelora

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<MESSAGE
run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so Pelora cannot open a window.
Run it on a desktop session, or under a virtual X server, for example:

    xvfb-run -a -s "-screen 0 1280x1024x24" $0 ${*:-IMAGE}

(ssh -X also works.) The program was built at $root/build/viewer/pelora.
MESSAGE
  exit 2
fi
exec "$root/build/viewer/pelora" "$@"
