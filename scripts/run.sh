#!/usr/bin/env bash
# Sets everything up (packages, the plain build, firmware images and plug-in registration in the system root),
# then, with a display, starts the player Orvane on the simulated board (File > Live video capture, OK, Play
# shows the board's test pattern). Without a display it runs a live capture through the driver's capture
# filter until Ctrl-C, printing samples per second and bytes. Options go to the capture tool:
#   scripts/run.sh [--format ntsc|pal|1080i|720p] [--seconds S] [--frames N]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(dirname "$here")"
bash "$here/setup.sh" plain
root="${ZTC_SYSTEM_ROOT:-$HOME/.local/share/ztc740}"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "== the player on the simulated board (system root: $root)"
  exec "$top/build/bin/Orvane"
fi
echo "== live capture through the capture filter of board 0 (system root: $root)"
exec "$top/build/bin/ztc_live_capture" "$@"
