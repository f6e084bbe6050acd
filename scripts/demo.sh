#!/usr/bin/env bash
# The demo: builds what is missing, starts the virtual transducer on two pseudo-terminals
# (Modbus on Comm1, the information channel on Comm2), points the program at them through a
# temporary settings file and starts it polling the measurement page.
# Without a display (or with CI set) it runs under Xvfb and saves a screenshot of the polling
# page instead: to a new temporary file, or to $SCREENSHOT (relative to the current folder),
# e.g. SCREENSHOT=docs/measurement-page.png to refresh the README's picture.
# BUILD_DIR (relative to the repository or absolute) is the build folder, build by default.
set -euo pipefail
shot=${SCREENSHOT:-}
[ -n "$shot" ] && [[ $shot != /* ]] && shot=$PWD/$shot
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh
build=${BUILD_DIR:-build}
[[ $build == /* ]] || build=$root/$build
echo "Building in $build (the first build takes several minutes)"
BUILD_DIR=$build scripts/build.sh
sim=$build/sim/tarvik-sim
app=$build/src/app/tarvik

work=$(mktemp -d)
cleanup() {
  [ -n "${sim_pid:-}" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$sim" --info --indicator --link "$work/modbus" --info-link "$work/info" >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do
  [ -e "$work/modbus" ] && [ -e "$work/info" ] && break
  sleep 0.1
done
[ -e "$work/modbus" ] || { echo "tarvik-sim did not start:"; cat "$work/sim.out"; exit 1; }
echo "Virtual transducer: Modbus on $(readlink "$work/modbus") (Comm1), information channel on $(readlink "$work/info") (Comm2)"

export TARVIK_INI=$work/Tarvik.ini
cat >"$TARVIK_INI" <<INI
[Соединение]
Порт = 1
Скорость = 9600
Паритет = 0

[Порты]
Comm1 = $work/modbus
Comm2 = $work/info
INI

if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
  "$app" --all-pages --start-polling
  exit
fi

if [ -z "$shot" ]; then
  shot=$(mktemp --tmpdir tarvik-measurement-page.XXXXXX.png)
else
  mkdir -p "$(dirname "$shot")"
fi
# The window sits at (100, 50) on the virtual screen; the crop is the window with its frame.
# The demo fails when the program has ended before the screenshot.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$1" --all-pages --start-polling & app_pid=$!
  sleep "$2"
  kill -0 $app_pid 2>/dev/null || { wait $app_pid; echo "The program ended early (status $?)"; exit 1; }
  import -window root -crop 846x630+100+50 +repage "$3"; status=$?
  kill $app_pid; wait $app_pid 2>/dev/null
  exit $status' demo "$app" "${DEMO_SECONDS:-4}" "$shot"
echo "No display: saved a screenshot of the polling measurement page to $shot"
