#!/usr/bin/env bash
# The speed benchmark: builds (into $BUILD_DIR, build by default) when needed and runs
# tarvik-bench, which measures the program against the line and against a libmodbus client in
# one run and prints the ratios with their goals. --short: one quick round (CI runs it to keep the
# benchmark working; it checks nothing but that it runs). --verbose: the measured values too.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${BUILD_DIR:-build}
case "$dir" in /*) ;; *) dir="$PWD/$dir" ;; esac
if ! pkg-config --exists libmodbus; then
  echo "The benchmark needs libmodbus (Debian: libmodbus-dev); scripts/install-deps.sh installs it." >&2
  exit 1
fi
# Configure when the build folder is new or was configured before libmodbus was there, then
# bring the benchmark and what it runs up to date.
if [ ! -f "$dir/build.ninja" ] || ! grep -q 'tarvik-bench' "$dir/build.ninja"; then
  BUILD_DIR="$dir" scripts/build.sh
fi
cmake --build "$dir" -j"$(nproc)" --target tarvik-bench tarvik-bench-client tarvik-sim tarvik-read \
  >/dev/null
exec "$dir/bench/tarvik-bench" "$@"
