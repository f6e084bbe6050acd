#!/usr/bin/env bash
# Configures and builds into a folder: $BUILD_DIR (relative to the repository or absolute),
# build by default. Extra arguments go to cmake's configure step.
# Configuration prints only warnings and errors; the build prints ninja's progress, which
# matters the first time, when it takes minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${BUILD_DIR:-build}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  --log-level=WARNING "$@"
cmake --build "$dir" -j"$(nproc)"
