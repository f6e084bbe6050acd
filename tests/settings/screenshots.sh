#!/usr/bin/env bash
# Pictures of the metrology sub-page's scheme group (at the start, during a save with its
# progress bar, after a read, during the link-up), of the box that ends the save and of the
# indication sub-page after a read-out: tarvik-sim on a pseudo-terminal, the window on it under
# Xvfb, the pictures into $1 (a new temporary folder by default).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build=$root/${BUILD_DIR:-build}
out=${1:-$(mktemp -d --tmpdir tarvik-settings-shots.XXXXXX)}
work=$(mktemp -d)
cleanup() {
  [ -n "${sim_pid:-}" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Replies a little late, so that the bar is seen at each step.
"$build/sim/tarvik-sim" --delay 150 --link "$work/modbus" >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do [ -e "$work/modbus" ] && break; sleep 0.1; done
export TARVIK_INI=$work/Tarvik.ini
printf '[Соединение]\nПорт = 1\nСкорость = 9600\nПаритет = 0\n\n[Порты]\nComm1 = %s\n' \
  "$work/modbus" >"$TARVIK_INI"

mkdir -p "$out"
xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/settings/settings_screenshots" "$out"
echo "Saved the pictures in $out"
