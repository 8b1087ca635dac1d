#!/usr/bin/env bash
# Installs the codec chip firmware images into the system root's firmware folder
# (<root>/Windows/system32/NRW/Virelda/ESW; root: ZTC_SYSTEM_ROOT, else ~/.local/share/ztc740).
#   scripts/post-build.d/40-firmware-images.sh <build folder>
set -euo pipefail
build="${1:?build folder}"
tool="$build/bin/ztc_firmware_images"
[ -x "$tool" ] || { echo "== firmware images: no ztc_firmware_images in $build/bin, skipped"; exit 0; }
root="${ZTC_SYSTEM_ROOT:-$HOME/.local/share/ztc740}"
folder="$root/Windows/system32/NRW/Virelda/ESW"
"$tool" "$folder"
echo "== firmware images installed in $folder"
