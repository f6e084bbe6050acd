#!/usr/bin/env bash
# Installs what building, testing and the demo need, from Debian 12's packages. Does nothing
# when all of them are there; otherwise installs the missing ones as root, or through sudo.
set -euo pipefail

packages=(
  # The build. Qt Charts' CMake package needs Qt OpenGL's, which qt6-base-dev does not bring.
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
  # Qt's own texts (dialog buttons, the edit fields' menu) in Russian.
  qt6-translations-l10n
  # The interoperability test's Modbus master.
  mbpoll
  # The benchmark's baseline: a plain C Modbus client polling the same simulator.
  libmodbus-dev
  # The demo without a display: the X server, its screenshot, and the window's fonts (DejaVu
  # for the texts, DSEG for the seven-segment read-outs).
  xvfb xauth imagemagick fonts-dejavu-core fonts-dseg
  # The calibration records' test reads the text of the exported PDF protocol.
  poppler-utils
  # tarvik-read's MQTT output, and the broker and client its tests run on loopback; openssl
  # makes the certificates of the test over TLS.
  libmosquitto-dev mosquitto mosquitto-clients openssl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them as root (apt-get install ${missing[*]}), or install sudo, and run again." >&2
    exit 1
  fi
  as_root=(sudo)
fi
# Into a log rather than a terminal, dpkg's progress would come out as lines of percentages.
quiet=(-qq)
[ -t 1 ] || quiet+=(-o Dpkg::Use-Pty=0)
echo "Installing (once): ${missing[*]}"
# The tests start brokers of their own on free loopback ports: the mosquitto package's own
# service is not started here (in a container or a clean root it could not be, or would hold
# port 1883 for nothing). A policy-rc.d of our own says so to the packages' scripts for the
# time of the installation, unless the machine has one already.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  "${as_root[@]}" sh -c "printf '#!/bin/sh\nexit 101\n' > $policy && chmod 755 $policy"
  trap '"${as_root[@]}" rm -f "$policy"' EXIT
fi
"${as_root[@]}" apt-get update "${quiet[@]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y "${quiet[@]}" --no-install-recommends "${missing[@]}"
