#!/usr/bin/env bash
# Builds the Debian package of the program, tarvik-read, tarvik-config and tarvik-sim, and
# checks it: what it holds (dpkg-deb -c, the maintainer scripts), what it depends on, and its
# lint (lintian, errors only). The package is left in $BUILD_DIR (build-package by default,
# relative to the repository or absolute).
# Installs what it needs with apt-get, as scripts/install-deps.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh
# The packaging tools: dpkg-shlibdeps (dpkg-dev) finds the libraries, lintian checks.
tools=(dpkg-dev lintian)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

dir=${BUILD_DIR:-build-package}
[[ $dir == /* ]] || dir=$root/$dir
# Only the four programs: the package needs no tests. The install step then builds nothing
# more than they need.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  --log-level=WARNING
cmake --build "$dir" -j"$(nproc)" --target tarvik tarvik-read tarvik-config tarvik-sim \
  tarvik_packaging_files
rm -f "$dir"/tarvik_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/tarvik_*.deb)
echo "Package: $deb"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"

echo "==== contents (dpkg-deb -c) ===="
contents=$(dpkg-deb -c "$deb")
echo "$contents"
for path in usr/bin/tarvik usr/bin/tarvik-read usr/bin/tarvik-config usr/bin/tarvik-sim \
  usr/share/applications/tarvik.desktop usr/share/icons/hicolor/scalable/apps/tarvik.svg \
  usr/share/man/man1/tarvik.1.gz usr/share/man/man1/tarvik-read.1.gz \
  usr/share/man/man1/tarvik-config.1.gz usr/share/man/man1/tarvik-sim.1.gz usr/share/doc/tarvik/copyright \
  lib/systemd/system/tarvik-read@.service usr/share/doc/tarvik/examples/gateway.conf; do
  grep -q " \./$path\$" <<<"$contents" || { echo "missing from the package: /$path" >&2; exit 1; }
done
# The maintainer scripts that make the gateway's user and /etc/tarvik.
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t)
for script in postinst postrm; do
  grep -qx "\./$script" <<<"$control" || { echo "missing from the package: $script" >&2; exit 1; }
done

echo "==== dependencies ===="
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends"
required=(libqt6core6 libqt6widgets6 libqt6serialport6 libqt6network6 qt6-qpa-plugins
  qt6-translations-l10n adduser)
# The MQTT library, from the moment tarvik-read links it.
linked=$(ldd "$unpacked/usr/bin/tarvik-read")
if grep -q libmosquitto <<<"$linked"; then required+=(libmosquitto1); fi
for lib in "${required[@]}"; do
  grep -q "$lib" <<<"$depends" || { echo "the package does not depend on $lib" >&2; exit 1; }
done

echo "==== lintian (errors fail) ===="
lintian --fail-on error --allow-root "$deb"

# The programs in the package run: tarvik-read answers without a display.
"$unpacked/usr/bin/tarvik-read" --version
echo "Package checked: $deb"
