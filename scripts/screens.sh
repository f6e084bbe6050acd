#!/usr/bin/env bash
# Photographs the whole screen with the main window on it, on the screens an engineer's laptop or
# desk may have (1366 x 768 and 1920 x 1080) at the scales 1, 1.25 and 2:
#   scripts/screens.sh OUTDIR [PAGE]
# PAGE is the page shown (0 measurement, 1 settings, the default). Needs a build (scripts/build.sh).
set -euo pipefail
out=${1:?usage: scripts/screens.sh OUTDIR [PAGE]}
page=${2:-1}
cd "$(dirname "$0")/.."
shots=$(realpath -m "$out")
mkdir -p "$shots"
tool=${BUILD_DIR:-build}/tests/app/app_screenshots
for screen in 1366x768 1920x1080; do
  for scale in 1 1.25 2; do
    file=$shots/page$page-$screen-$scale.png
    QT_SCALE_FACTOR=$scale xvfb-run -a -s "-screen 0 ${screen}x24" "$tool" --screen "$file" "$page"
    echo "$file"
  done
done
