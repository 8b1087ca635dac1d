#!/usr/bin/env bash
# Sets everything up and runs the main job. For now: builds the plain configuration and lists what was built.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(dirname "$here")"
bash "$here/setup.sh" plain
echo "Built in $top/build/bin:"
find "$top/build/bin" -maxdepth 1 -type f -perm -u+x -printf '  %f\n' | sort
