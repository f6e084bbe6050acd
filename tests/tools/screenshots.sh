#!/usr/bin/env bash
# Screenshots of the traffic monitor and the trend for the README: tarvik-sim on two
# pseudo-terminals, the window listening to the information channel for a moment and then
# polling for $SECONDS_POLLED seconds under Xvfb, the pictures into docs/ (or $1).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build=$root/${BUILD_DIR:-build}
out=${1:-$root/docs}
work=$(mktemp -d)
cleanup() {
  [ -n "${sim_pid:-}" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Now and then a damaged reply, so the monitor and the trend show one.
"$build/sim/tarvik-sim" --info --corrupt-every ${CORRUPT_EVERY:-60} --link "$work/modbus" --info-link "$work/info" \
  >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do [ -e "$work/modbus" ] && [ -e "$work/info" ] && break; sleep 0.1; done
export TARVIK_INI=$work/Tarvik.ini
printf '[Соединение]\nПорт = 1\nСкорость = 9600\nПаритет = 0\n\n[Порты]\nComm1 = %s\nComm2 = %s\n' \
  "$work/modbus" "$work/info" >"$TARVIK_INI"

mkdir -p "$out"
export TOOLS_HOLD_MS=8000
xvfb-run -a -s "-screen 0 1920x1200x24" bash -c "
  '$build/tests/tools/tools_screenshots' '$work' ${SECONDS_POLLED:-40} & pid=\$!
  sleep \$(( ${SECONDS_POLLED:-40} + 7 ))
  import -window root '$work/screen.png'
  wait \$pid"
cp "$work/monitor.png" "$out/traffic-monitor.png"
cp "$work/monitor-start.png" "$out/traffic-monitor-channel.png"
cp "$work/trend.png" "$out/trend.png"
# The whole screen with the three windows, for a look only.
[ -n "${SCREEN:-}" ] && cp "$work/screen.png" "$out/tools-screen.png"
head -3 "$work/record.csv"
echo "Saved $out/traffic-monitor.png, $out/traffic-monitor-channel.png and $out/trend.png"
