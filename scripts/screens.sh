#!/usr/bin/env bash
# Photographs the whole screen with the main window on it, on the screens an engineer's laptop or
# desk may have (1366 x 768 and 1920 x 1080) at the scales 1.25 and 2 (SCALES overrides them):
#   scripts/screens.sh OUTDIR [VIEW...]
# A VIEW is a page (0 measurement, 1 settings, 2 external devices, 3 information channel,
# 4 clock and energy) or a tool window beside the main window (monitor, record, scan,
# profile, records); all of them by default. Files: OUTDIR/SCREEN-SCALE/VIEW.png. Needs a build (scripts/build.sh).
set -euo pipefail
out=${1:?usage: scripts/screens.sh OUTDIR [VIEW...]}
shift
views=("$@")
[ ${#views[@]} -gt 0 ] || views=(0 1 2 3 4 monitor record scan profile records)
cd "$(dirname "$0")/.."
shots=$(realpath -m "$out")
mkdir -p "$shots"
tool=${BUILD_DIR:-build}/tests/app/app_screenshots
for screen in 1366x768 1920x1080; do
  for scale in ${SCALES:-1.25 2}; do
    mkdir -p "$shots/$screen-$scale"
    for view in "${views[@]}"; do
      file=$shots/$screen-$scale/$view.png
      QT_SCALE_FACTOR=$scale xvfb-run -a -s "-screen 0 ${screen}x24" "$tool" --screen "$file" "$view"
      echo "$file"
    done
  done
done
