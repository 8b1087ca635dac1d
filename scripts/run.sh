#!/usr/bin/env bash
# Sets everything up (packages, the plain build, firmware images and plug-in registration in the system root)
# and runs a live capture on the simulated board through the driver's capture filter until Ctrl-C, printing
# samples per second and bytes. Options go to the capture tool:
#   scripts/run.sh [--format ntsc|pal|1080i|720p] [--seconds S] [--frames N]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(dirname "$here")"
bash "$here/setup.sh" plain
echo "== live capture through the capture filter of board 0 (system root: ${ZTC_SYSTEM_ROOT:-$HOME/.local/share/ztc740})"
exec "$top/build/bin/ztc_live_capture" "$@"
